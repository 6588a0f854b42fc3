#pragma once

#include "Platform/Accessory/IAccessoryBackend.h"
#include "Simulator/BootCode/Scheduler.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/FactoryImages.h"
#include "Simulator/Controllers/SimulatedController.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Dravin::Simulator::Controllers {

// How the simulated side runs its work.
enum class Delivery {
    // The component and every controller on a thread of its own, in real time.
    Threads,
    // Everything as timers of the process's timer service: under a manual clock nothing
    // happens until the test advances it, and then on the test's thread.
    Pump,
};

// The accessory component's backend: simulated controllers plugged in and out. Installs
// itself as the component's backend for its lifetime; one at a time.
class Simulator {
public:
    // Controllers start with `factoryImages` where it has an image for their slot.
    explicit Simulator(Delivery delivery, FactoryImages factoryImages = {});
    ~Simulator();

    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // A controller of `model`, not yet plugged in. When its boot code resets, it leaves and
    // comes back after the downtime as a new device with a new id.
    std::shared_ptr<SimulatedController> AddController(const ControllerModel& model);

    // Connects the controller under a new instance id and a new device object.
    void Plug(const std::shared_ptr<SimulatedController>& controller);
    void Unplug(const std::shared_ptr<SimulatedController>& controller);
    // Vanishes now and comes back `after` later as a new device with a new id, the way a
    // controller re-enumerates after a firmware reset.
    void Reenumerate(const std::shared_ptr<SimulatedController>& controller, std::chrono::milliseconds after);
    // Runs `job` `after` from now on the component's event thread, unless the simulator
    // has gone by then.
    void After(std::chrono::milliseconds after, std::function<void()> job);
    // Runs `job` on the component's event thread once the host first listens for arrivals
    // (its first arrival handler has heard of the controllers already connected), or at
    // once if it already has. Once only.
    void WhenHostListens(std::function<void()> job);

private:
    class Component;

    std::unique_ptr<BootCode::Scheduler> makeScheduler() const;

    Delivery delivery_;
    FactoryImages factoryImages_;
    std::shared_ptr<Component> component_;
    std::mutex mutex_;
    // Destroyed before the controllers, so no controller thread outlives its controller.
    std::vector<std::shared_ptr<SimulatedController>> controllers_;
    std::vector<std::unique_ptr<BootCode::Scheduler>> schedulers_;
};

}  // namespace Dravin::Simulator::Controllers
