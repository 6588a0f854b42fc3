#include "Simulator/Controllers/ProgramScenario.h"

#include "Simulator/Controllers/ScenarioRunner.h"
#include "Simulator/Controllers/Simulator.h"

namespace Dravin::Simulator::Controllers {

namespace {

// The runner goes before the simulator it plays on.
struct RunningScenario {
    RunningScenario(const Scenario& scenario, const FactoryImages& factoryImages,
                    const std::optional<std::filesystem::path>& dumpFolder)
        : simulator(Delivery::Threads, factoryImages), runner(simulator, scenario, dumpFolder) {}

    Simulator simulator;
    ScenarioRunner runner;
};

}  // namespace

ProgramScenario ProgramScenario::Load(const std::filesystem::path& file, const std::filesystem::path& installFolder,
                                      std::optional<std::filesystem::path> dumpFolder) {
    ProgramScenario program;
    program.dumpFolder_ = std::move(dumpFolder);
    if (!file.empty()) {
        program.scenario_ = Scenario::Load(file);
    } else if (const auto fallback = installFolder / "Scenarios" / "default.json"; std::filesystem::exists(fallback)) {
        program.scenario_ = Scenario::Load(fallback);
    }
    // Without the folder (an install of the program alone) every slot keeps its pattern.
    if (const auto images = installFolder / "FactoryImages"; std::filesystem::exists(images)) {
        try {
            program.factoryImages_ = FactoryImages::Load(images);
        } catch (const FactoryImageError& e) {
            throw ScenarioError(e.what());
        }
    }
    // Last, so that a refused scenario leaves no folder behind.
    if (program.dumpFolder_) DumpFolder::Prepare(*program.dumpFolder_);
    return program;
}

std::shared_ptr<void> ProgramScenario::Start() const { return std::make_shared<RunningScenario>(scenario_, factoryImages_, dumpFolder_); }

}  // namespace Dravin::Simulator::Controllers
