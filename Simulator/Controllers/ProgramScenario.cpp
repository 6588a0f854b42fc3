#include "Simulator/Controllers/ProgramScenario.h"

#include "Simulator/Controllers/ScenarioRunner.h"
#include "Simulator/Controllers/Simulator.h"

namespace Dravin::Simulator::Controllers {

namespace {

// The runner goes before the simulator it plays on.
struct RunningScenario {
    RunningScenario(const Scenario& scenario, const std::optional<std::filesystem::path>& dumpFolder)
        : runner(simulator, scenario, dumpFolder) {}

    Simulator simulator{Delivery::Threads};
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
    return program;
}

std::shared_ptr<void> ProgramScenario::Start() const { return std::make_shared<RunningScenario>(scenario_, dumpFolder_); }

}  // namespace Dravin::Simulator::Controllers
