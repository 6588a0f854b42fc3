#pragma once

#include "Simulator/Controllers/ControllerDump.h"
#include "Simulator/Controllers/Scenario.h"
#include "Simulator/Controllers/Simulator.h"

#include <filesystem>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Dravin::Simulator::Controllers {

// Plays a scenario on a simulator: sets each controller up, plugs, unplugs, replugs and
// switches it into XInput mode on time, logs each of those, and keeps the dumps when a
// folder is given (written after every change, at most every 500 ms while vibrations
// arrive, and once more when the runner ends).
class ScenarioRunner {
public:
    ScenarioRunner(Simulator& simulator, const Scenario& scenario, std::optional<std::filesystem::path> dumpFolder);
    ~ScenarioRunner();

    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    const std::vector<std::shared_ptr<SimulatedController>>& Controllers() const { return controllers_; }

private:
    void plug(std::size_t index);
    void unplug(std::size_t index);
    void switchToXInput(std::size_t index);
    // A vibration was recorded: the dump follows within VibrationDumpDelay.
    void vibratedLocked(std::size_t index);
    void dump(std::size_t index) const;
    // Schedules every plug, unplug and replug, counting from now.
    void schedulePlan();
    // Runs `job` `after` from now while the runner lives.
    void schedule(std::chrono::milliseconds after, std::function<void()> job);

    // Shared with the scheduled jobs, which may fall due after the runner has gone.
    struct Lifetime {
        std::mutex mutex;
        bool alive = true;
        // Per controller: a dump for its vibrations is already scheduled.
        std::vector<bool> vibrationDumpDue;
    };

    static constexpr std::chrono::milliseconds VibrationDumpDelay{500};

    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>();
    Simulator& simulator_;
    std::vector<ScenarioController> plan_;
    std::vector<std::shared_ptr<SimulatedController>> controllers_;
    std::vector<std::unique_ptr<ControllerDump>> dumps_;
};

}  // namespace Dravin::Simulator::Controllers
