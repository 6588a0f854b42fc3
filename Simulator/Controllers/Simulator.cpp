/*
 * Turns plugging, unplugging, resets and mode switches of simulated controllers into arrival and
 * removal reports on two process-wide buses, one for accessories and one for game input. Accessory
 * reports go straight to their bus from the calling thread, while raw controller and interface
 * reports are first posted as jobs on the component's scheduler, which keeps them behind what was
 * posted earlier. Delayed steps, such as the return after a reset, wait on that same scheduler and
 * hold weak references, so a step that falls due too late does nothing. Teardown detaches the
 * buses first, then disconnects the controllers, and only then ends the schedulers.
 */
#include "Simulator/Controllers/Simulator.h"

#include "Platform/Accessory/D4XDeviceBus.h"
#include "Platform/GamingInput/GameInputBus.h"
#include "Simulator/BootCode/ThreadScheduler.h"
#include "Simulator/Controllers/TimerScheduler.h"

#include <atomic>
#include <map>
#include <stdexcept>
#include <utility>

namespace Dravin::Simulator::Controllers {

using Platform::Accessory::D4XDeviceBus;
using Platform::GamingInput::GameInputBus;

// The component's event thread: arrivals, removals and replays, in order.
class Simulator::Component final : public Platform::Accessory::IAccessoryBackend {
public:
    explicit Component(std::unique_ptr<BootCode::Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}

    // A zero delay through PostLater, so immediate and delayed jobs share one scheduler and one
    // check for a stopped component.
    void Post(std::function<void()> job) override { PostLater({}, std::move(job)); }
    void PostLater(std::chrono::milliseconds delay, std::function<void()> job) {
        std::lock_guard lock(mutex_);
        // Null once Stop has taken the scheduler, and the job is then destroyed without running.
        // Posting under the lock keeps Stop from taking the scheduler between the check and the
        // call.
        if (scheduler_) scheduler_->post(delay, std::move(job));
    }
    // Ends the thread from the owner's thread, before the last reference may go elsewhere;
    // later jobs are dropped.
    void Stop() {
        // Declared outside the inner block so that the scheduler is destroyed after the lock is
        // released. A job still running then can call Post, which needs the same mutex, and finds
        // no scheduler instead of blocking.
        std::unique_ptr<BootCode::Scheduler> stopping;
        {
            std::lock_guard lock(mutex_);
            stopping = std::move(scheduler_);
        }
    }

    std::uint32_t NextInstanceId() { return ++lastInstanceId_; }

    void AfterNextReset(const SimulatedController& controller, std::function<void()> job) {
        std::lock_guard lock(mutex_);
        // The address serves only as a key and is not dereferenced here. Several jobs may wait for
        // one controller; equal keys keep their order of insertion.
        resetJobs_.emplace(&controller, std::move(job));
    }
    // Posts the jobs waiting for the controller's reset, behind its removal.
    void PostResetJobs(const SimulatedController& controller) {
        std::vector<std::function<void()>> jobs;
        {
            std::lock_guard lock(mutex_);
            const auto [first, last] = resetJobs_.equal_range(&controller);
            // Moved out and erased under the lock, so each job is taken by one reset only. Posting
            // waits until the lock is released, because Post locks the same mutex, which is not
            // recursive.
            for (auto job = first; job != last; ++job) jobs.push_back(std::move(job->second));
            resetJobs_.erase(first, last);
        }
        if (jobs.empty()) return;
        // One posted job runs them all, so nothing else on this scheduler comes between them.
        Post([jobs = std::move(jobs)] {
            for (const auto& job : jobs) job();
        });
    }

    void ArrivalHandlerAttached() override {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            listened_ = true;
            // The exchange leaves the slot empty, so a second handler attaching finds no job to
            // run again. The job runs after the lock is released and may therefore post or plug.
            job = std::exchange(whenListened_, {});
        }
        if (job) job();
    }
    void WhenListened(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (!listened_) {
                // There is room for one waiting job: another call before the host listens replaces
                // it.
                whenListened_ = std::move(job);
                return;
            }
        }
        Post(std::move(job));
    }

    void Plug(const std::shared_ptr<SimulatedController>& controller) {
        // A controller plugged while still shown gives up its old raw controller and interface
        // first, so their removal is queued ahead of the new arrival.
        ReportGone(controller->GameInput().Leave());
        const auto instanceId = NextInstanceId();
        auto device = controller->Connect(instanceId);
        // The id and view are read now because the device pointer is moved into the bus two
        // statements later.
        const auto productId = device->HardwareProductId();
        const bool gamepad = device->Views().Gamepad;
        D4XDeviceBus::Instance().ReportArrival(std::move(device));
        ReportShown(controller->GameInput().Enter(productId, instanceId, gamepad, ++lastInterfaceInstance_));
    }
    void PlugInXInputMode(const std::shared_ptr<SimulatedController>& controller) {
        ReportGone(controller->GameInput().Leave());
        // No instance id is passed, since this path makes no accessory connection, and the gamepad
        // view is always set.
        ReportShown(
            controller->GameInput().Enter(controller->XInputProductId(), std::nullopt, true, ++lastInterfaceInstance_));
    }

    // The game input hears of it from this thread, behind what was posted before, so an
    // accessory arrival is applied before its raw controller arrives.
    void ReportShown(GameInputPresence::Shown shown) {
        Post([shown = std::move(shown)] {
            auto& bus = GameInputBus::Instance();
            // The interface arrives before its controller; ReportGone takes them away in the
            // opposite order, so the interface is there for as long as the controller is.
            if (shown.Interface) bus.ReportInterfaceArrival(*shown.Interface);
            if (shown.Controller) bus.ReportControllerArrival(shown.Controller);
        });
    }
    void ReportGone(GameInputPresence::Shown gone) {
        if (!gone.Controller && !gone.Interface) return;
        Post([gone = std::move(gone)] {
            auto& bus = GameInputBus::Instance();
            if (gone.Controller) bus.ReportControllerRemoval(gone.Controller);
            if (gone.Interface) bus.ReportInterfaceRemoval(gone.Interface->Id);
        });
    }

private:
    // Guards the scheduler pointer, the listening state and the reset jobs. The two counters are
    // atomic instead, because Plug runs both on callers' threads and on the event thread.
    std::mutex mutex_;
    std::unique_ptr<BootCode::Scheduler> scheduler_;
    std::atomic<std::uint32_t> lastInstanceId_{0};
    std::atomic<std::uint32_t> lastInterfaceInstance_{0};
    bool listened_ = false;
    std::function<void()> whenListened_;
    std::multimap<const SimulatedController*, std::function<void()>> resetJobs_;
};

// The game input's event thread: raw controllers, interfaces and watcher starts, in order.
class Simulator::GameInput final : public Platform::GamingInput::IGameInputBackend {
public:
    explicit GameInput(std::unique_ptr<BootCode::Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}

    void Post(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        if (scheduler_) scheduler_->post({}, std::move(job));
    }
    void StartDeviceWatcher() override {
        // Read at each start, so changing the flag affects later starts and leaves a watcher
        // already started alone.
        if (watcherFails_) throw std::runtime_error("the simulated platform cannot watch HID interfaces");
    }
    void SetWatcherFails(bool fails) { watcherFails_ = fails; }
    // As the component's: later jobs are dropped.
    void Stop() {
        std::unique_ptr<BootCode::Scheduler> stopping;
        {
            std::lock_guard lock(mutex_);
            stopping = std::move(scheduler_);
        }
    }

private:
    std::mutex mutex_;
    std::unique_ptr<BootCode::Scheduler> scheduler_;
    std::atomic<bool> watcherFails_{false};
};

Simulator::Simulator(Delivery delivery, FactoryImages factoryImages)
    : delivery_(delivery),
      factoryImages_(std::move(factoryImages)),
      component_(std::make_shared<Component>(makeScheduler())),
      gameInput_(std::make_shared<GameInput>(makeScheduler())) {
    D4XDeviceBus::Instance().SetBackend(component_);
    GameInputBus::Instance().SetBackend(gameInput_);
}

Simulator::~Simulator() {
    // Detached before anything is taken apart, so the buses no longer hand work to these backends.
    GameInputBus::Instance().SetBackend(nullptr);
    D4XDeviceBus::Instance().SetBackend(nullptr);
    std::vector<std::shared_ptr<SimulatedController>> controllers;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the controllers are disconnected without holding the mutex.
        controllers = controllers_;
    }
    // Disconnected controllers post nothing more, and a raw controller that is not shown
    // reads no clock, so the schedulers can go.
    for (const auto& controller : controllers) {
        // What Leave returns is dropped: no removal is reported during teardown.
        controller->GameInput().Leave();
        controller->Disconnect();
    }
    component_->Stop();
    gameInput_->Stop();
    schedulers_.clear();
}

std::unique_ptr<BootCode::Scheduler> Simulator::makeScheduler() const {
    // Each call makes a separate scheduler: one for the component, one for the game input and one
    // for each controller.
    if (delivery_ == Delivery::Pump) return std::make_unique<TimerScheduler>();
    return std::make_unique<BootCode::ThreadScheduler>();
}

std::shared_ptr<SimulatedController> Simulator::AddController(const ControllerModel& model) {
    std::lock_guard lock(mutex_);
    schedulers_.push_back(makeScheduler());
    // The scheduler is stored first because the controller keeps a reference to it. The vector
    // holds pointers, so growing it moves no scheduler.
    controllers_.push_back(std::make_shared<SimulatedController>(model, *schedulers_.back()));
    auto& controller = controllers_.back();
    controller->Update([this, &model](ControllerState& state) { factoryImages_.Apply(model, state.Memory); });
    // A reset by its boot code: gone now, back after the downtime as a new device.
    controller->SetResetListener(
        [component = std::weak_ptr(component_), weak = std::weak_ptr(controller)](
            std::shared_ptr<Platform::Accessory::D4XDevice> device, std::chrono::milliseconds downtime) {
            // Not connected when the reset came: it comes back at the next plug.
            if (!device) return;
            // The accessory removal goes out before the game input's removal and the reset jobs
            // are posted, and the timer for the return comes last.
            D4XDeviceBus::Instance().ReportRemoval(std::move(device));
            if (const auto alive = component.lock()) {
                if (const auto resetting = weak.lock()) {
                    alive->ReportGone(resetting->GameInput().Leave());
                    alive->PostResetJobs(*resetting);
                }
                alive->PostLater(downtime, [component, weak] {
                    auto back = component.lock();
                    auto resetting = weak.lock();
                    // Checked again when the timer fires: an unplug during the downtime ends the
                    // wait, and the controller then stays away.
                    if (back && resetting && resetting->AwayForReset()) back->Plug(resetting);
                });
            }
        });
    return controller;
}

void Simulator::Plug(const std::shared_ptr<SimulatedController>& controller) { component_->Plug(controller); }

void Simulator::Unplug(const std::shared_ptr<SimulatedController>& controller) {
    auto gone = controller->GameInput().Leave();
    // There is no device in XInput mode, so only the raw controller and interface taken above are
    // reported gone.
    if (auto device = controller->Disconnect()) D4XDeviceBus::Instance().ReportRemoval(std::move(device));
    component_->ReportGone(std::move(gone));
}

void Simulator::PlugInXInputMode(const std::shared_ptr<SimulatedController>& controller) {
    component_->PlugInXInputMode(controller);
}

void Simulator::SwitchToXInput(const std::shared_ptr<SimulatedController>& controller, bool failsHalfWay) {
    if (!controller->Device()) return;
    // Yields the raw controller that leaves and a run number. Both later steps hand that number
    // back and report only if they get something for it.
    auto begun = controller->GameInput().BeginSwitch(controller->XInputProductId());
    const auto run = begun.second;
    if (auto device = controller->Disconnect()) D4XDeviceBus::Instance().ReportRemoval(std::move(device));
    // No interface is passed, so it stays listed through the switch and is updated later instead
    // of removed.
    component_->ReportGone({std::move(begun.first), std::nullopt});
    // Weak: under a manual clock the steps may fall due after the simulator has gone.
    component_->PostLater(
        XInputInterfaceUpdateAfter, [component = std::weak_ptr(component_), weak = std::weak_ptr(controller), run] {
            const auto switching = weak.lock();
            if (!component.lock() || !switching) return;
            if (auto step = switching->GameInput().SwitchInterface(run)) {
                GameInputBus::Instance().ReportInterfaceUpdate(std::move(step->first), std::move(step->second));
            }
        });
    // The interface update is already scheduled here. A switch that fails half-way thus still
    // shows the new product id after 200 ms, but no controller arrives at 400 ms.
    if (failsHalfWay) return;
    // Both delays count from this call, so the arrival follows the interface update by 200 ms, not
    // 400.
    component_->PostLater(XInputArrivalAfter,
                          [component = std::weak_ptr(component_), weak = std::weak_ptr(controller), run] {
                              const auto switching = weak.lock();
                              if (!component.lock() || !switching) return;
                              if (auto arrived = switching->GameInput().FinishSwitch(run))
                                  GameInputBus::Instance().ReportControllerArrival(std::move(arrived));
                          });
}

void Simulator::SetWatcherFails(bool fails) { gameInput_->SetWatcherFails(fails); }

void Simulator::Reenumerate(const std::shared_ptr<SimulatedController>& controller, std::chrono::milliseconds after) {
    Unplug(controller);
    // Weak: under a manual clock the return may fall due after the simulator has gone.
    component_->PostLater(after, [component = std::weak_ptr(component_), weak = std::weak_ptr(controller)] {
        auto alive = component.lock();
        auto controller = weak.lock();
        if (alive && controller) alive->Plug(controller);
    });
}

void Simulator::WhenHostListens(std::function<void()> job) { component_->WhenListened(std::move(job)); }

void Simulator::AfterNextReset(const std::shared_ptr<SimulatedController>& controller, std::function<void()> job) {
    component_->AfterNextReset(*controller, std::move(job));
}

void Simulator::After(std::chrono::milliseconds after, std::function<void()> job) {
    // A strong reference would form a cycle, as the component owns the scheduler that holds this
    // job.
    component_->PostLater(after, [component = std::weak_ptr(component_), job = std::move(job)] {
        if (component.lock()) job();
    });
}

}  // namespace Dravin::Simulator::Controllers
