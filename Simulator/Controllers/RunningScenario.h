#pragma once

#include "Simulator/Controllers/FactoryImages.h"
#include "Simulator/Controllers/Scenario.h"
#include "Simulator/Controllers/ScenarioRunner.h"
#include "Simulator/Controllers/Simulator.h"

#include <filesystem>
#include <optional>

namespace Dravin::Simulator::Controllers {

// A scenario being played: the simulator installed as the accessory component's backend, and
// the runner on it, which goes first.
class RunningScenario {
public:
    RunningScenario(const Scenario& scenario, const FactoryImages& factoryImages,
                    const std::optional<std::filesystem::path>& dumpFolder)
        : simulator_(Delivery::Threads, factoryImages), runner_(simulator_, scenario, dumpFolder) {}

    // See ScenarioRunner::WriteLastDumps.
    void WriteLastDumps() { runner_.WriteLastDumps(); }

private:
    Simulator simulator_;
    ScenarioRunner runner_;
};

}  // namespace Dravin::Simulator::Controllers
