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

// The accessory component's and the game input's backend: simulated controllers plugged in
// and out. Installs itself as both backends for its lifetime; one at a time. A controller
// plugged normally is also a raw game controller with a HID interface, reported once the
// component has applied its arrival.
class Simulator {
public:
    // A switch into XInput mode: the interface reads with the new product id this long after
    // the controller left, and the controller comes back in XInput mode this long after.
    static constexpr std::chrono::milliseconds XInputInterfaceUpdateAfter{200};
    static constexpr std::chrono::milliseconds XInputArrivalAfter{400};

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
    // Takes it away in whatever mode it is.
    void Unplug(const std::shared_ptr<SimulatedController>& controller);
    // Connects it in XInput mode: only a raw game controller and a HID interface with its
    // XInput product id, nothing the accessory component serves.
    void PlugInXInputMode(const std::shared_ptr<SimulatedController>& controller);
    // From normal mode: the device and its raw controller leave now; the interface then reads
    // with the XInput product id, and the controller comes back in XInput mode, unless the
    // switch `failsHalfWay`: then it stays away until plugged again. Nothing when the
    // controller is not plugged normally.
    void SwitchToXInput(const std::shared_ptr<SimulatedController>& controller, bool failsHalfWay = false);
    // Makes every later start of a HID interface watcher fail.
    void SetWatcherFails(bool fails);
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
    // Runs `job` on the component's event thread right after the removal of the controller's
    // next reset by its boot code is reported (a reset while unplugged removes nothing and
    // does not count). Once.
    void AfterNextReset(const std::shared_ptr<SimulatedController>& controller, std::function<void()> job);

private:
    class Component;
    class GameInput;

    std::unique_ptr<BootCode::Scheduler> makeScheduler() const;

    Delivery delivery_;
    FactoryImages factoryImages_;
    std::shared_ptr<Component> component_;
    std::shared_ptr<GameInput> gameInput_;
    std::mutex mutex_;
    // Destroyed before the controllers, so no controller thread outlives its controller.
    std::vector<std::shared_ptr<SimulatedController>> controllers_;
    std::vector<std::unique_ptr<BootCode::Scheduler>> schedulers_;
};

}  // namespace Dravin::Simulator::Controllers
