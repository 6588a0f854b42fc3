#pragma once

#include "Simulator/Controllers/ControllerDump.h"
#include "Simulator/Controllers/DumpWriter.h"
#include "Simulator/Controllers/Scenario.h"
#include "Simulator/Controllers/Simulator.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Dravin::Simulator::Controllers {

// Plays a scenario on a simulator: sets each controller up, plugs, unplugs, replugs and
// switches it into XInput mode on time or at another controller's reset, logs each of those,
// and keeps the dumps when a folder is given: written on a thread of their own, a changed
// controller's at most every DumpWriter::MinimumInterval while changes arrive, and every one
// once more when the runner ends. Its controllers keep only the messages and vibrations a
// dump lists, however long the scenario runs.
class ScenarioRunner {
public:
    ScenarioRunner(Simulator& simulator, const Scenario& scenario, std::optional<std::filesystem::path> dumpFolder);
    ~ScenarioRunner();

    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    const std::vector<std::shared_ptr<SimulatedController>>& Controllers() const { return controllers_; }

    // Writes every dump once more, now, and no more after it: for a program that ends
    // without destroying the runner.
    void WriteLastDumps();

private:
    void plug(std::size_t index);
    void unplug(std::size_t index);
    void switchToXInput(std::size_t index);
    void dump(std::size_t index) const;
    // Schedules every plug, unplug and replug, counting from now.
    void schedulePlan();
    // Runs `job` `after` from now while the runner lives.
    void schedule(std::chrono::milliseconds after, std::function<void()> job);
    // Runs `job` right after controller `index` first leaves for a reset, while the runner lives.
    void atResetOf(std::size_t index, std::function<void()> job);
    // `job`, run only while the runner lives.
    std::function<void()> whileAlive(std::function<void()> job) const;

    // Shared with the scheduled jobs, which may fall due after the runner has gone.
    struct Lifetime {
        std::mutex mutex;
        bool alive = true;
    };

    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>();
    Simulator& simulator_;
    std::vector<ScenarioController> plan_;
    std::vector<std::shared_ptr<SimulatedController>> controllers_;
    std::vector<std::unique_ptr<ControllerDump>> dumps_;
    // Shared with the controllers' listeners, which a change on another thread may be calling
    // as the runner ends.
    std::shared_ptr<DumpWriter> dumpWriter_;
};

}  // namespace Dravin::Simulator::Controllers
