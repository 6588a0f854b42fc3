#pragma once

#include "Simulator/Controllers/DumpFolder.h"
#include "Simulator/Controllers/FactoryImages.h"
#include "Simulator/Controllers/RunningScenario.h"
#include "Simulator/Controllers/Scenario.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace Dravin::Simulator::Controllers {

// The program's simulated controllers: the scenario it was given, or the default one
// beside it, played on real threads, with the factory images of FactoryImages/ beside it.
class ProgramScenario {
public:
    // `file` empty means Scenarios/default.json in `installFolder`, and no controllers
    // when that is absent; the factory images come from FactoryImages/ there when it
    // exists. Throws a ScenarioError, also for factory images that cannot be used, and then
    // a DumpFolderError for a dump folder that cannot be created or written.
    static ProgramScenario Load(const std::filesystem::path& file, const std::filesystem::path& installFolder,
                                std::optional<std::filesystem::path> dumpFolder);

    // Installs the simulator as the accessory component's backend and plays the scenario;
    // the handle keeps both.
    std::shared_ptr<RunningScenario> Start() const;

private:
    Scenario scenario_;
    FactoryImages factoryImages_;
    std::optional<std::filesystem::path> dumpFolder_;
};

}  // namespace Dravin::Simulator::Controllers
