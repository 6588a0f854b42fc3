#include "Simulator/Controllers/ProgramScenario.h"

namespace Dravin::Simulator::Controllers {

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

std::shared_ptr<RunningScenario> ProgramScenario::Start() const {
    return std::make_shared<RunningScenario>(scenario_, factoryImages_, dumpFolder_);
}

}  // namespace Dravin::Simulator::Controllers
