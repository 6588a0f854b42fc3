/*
 * Turns a scenario into controllers on a simulator and into timed jobs that plug, unplug and
 * switch them. The constructor sets the controllers up, then attaches the dump listeners, and only
 * then schedules the plan, at once or when the host first listens. One index stands for the same
 * controller in plan_, controllers_ and, with a dump folder, dumps_, so all are filled in the same
 * order. Scheduled jobs share lifetime_ with the runner and check it under its mutex, which lets
 * the destructor shut them out before the members they use are gone.
 */
#include "Simulator/Controllers/ScenarioRunner.h"

#include "Core/Architecture/Logger/Log.h"

#include <fmt/format.h>

namespace Dravin::Simulator::Controllers {

using Architecture::Logger::Log;

ScenarioRunner::ScenarioRunner(Simulator& simulator, const Scenario& scenario,
                               std::optional<std::filesystem::path> dumpFolder)
    : simulator_(simulator), plan_(scenario.Controllers) {
    // Comes first: a folder that cannot be created throws before a controller is added to the
    // simulator. One that exists already is no failure.
    if (dumpFolder) std::filesystem::create_directories(*dumpFolder);
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const auto& step = plan_[i];
        auto controller = simulator_.AddController(FindControllerModel(step.Model));
        if (step.ProductId) controller->SetProductId(*step.ProductId);
        if (step.XInputProductId) controller->SetXInputProductId(*step.XInputProductId);
        controller->SetViews(step.Views);
        controller->SetFaults(step.Faults);
        controller->SetReceivedSteps(step.OnReceived);
        controller->KeepLastReceived(ControllerDump::ReceivedListed);
        controller->GameInput().KeepLastVibrations(ControllerDump::VibrationsListed);
        // Update runs the change before it returns, so a reference to step is enough. Without
        // FirmwareDigits the state keeps the digits it was built with.
        controller->Update([&step](ControllerState& state) {
            if (step.FirmwareDigits) state.FirmwareDigits = *step.FirmwareDigits;
            state.DongleDigits = step.DongleDigits;
            state.HardwareVersion.Minor = step.HardwareMinor;
            state.AnswerHeartbeats = step.AnswerHeartbeats;
            state.NoticeAfterSwitch = step.NoticeAfterSwitch;
            state.ResetDowntime = step.ResetDowntime;
        });
        if (step.KeylessBoot) controller->SetKeylessBootCode(true);
        // Only marks the next connection, so it has to come before the controller is plugged in.
        if (step.BootMode) controller->StartInBootMode();
        controllers_.push_back(controller);
        if (dumpFolder) {
            const auto name = fmt::format("controller-{}-{}", i, step.Model);
            dumps_.push_back(std::make_unique<ControllerDump>(*dumpFolder / (name + ".json"), name));
        }
    }
    if (dumpFolder) {
        dumpWriter_ = std::make_shared<DumpWriter>(controllers_.size(), [this](std::size_t index) { dump(index); });
        for (std::size_t i = 0; i < controllers_.size(); ++i) {
            // Holds the writer weakly and the index by value: a controller that outlives the
            // runner finds no writer and does nothing.
            const auto changed = [writer = std::weak_ptr(dumpWriter_), i] {
                if (const auto alive = writer.lock()) alive->Changed(i);
            };
            controllers_[i]->SetChangeListener(changed);
            controllers_[i]->GameInput().SetVibrationListener(changed);
            // Reports a first change for each controller before anything has happened to it, so
            // that its dump does not wait for an event.
            dumpWriter_->Changed(i);
        }
    }
    if (!scenario.FromListening) {
        schedulePlan();
        return;
    }
    // Wrapped like the timed jobs, as the host may first listen after the runner has gone.
    simulator_.WhenHostListens(whileAlive([this] { schedulePlan(); }));
}

void ScenarioRunner::schedulePlan() {
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        if (plan_[i].PlugAtResetOf) {
            atResetOf(*plan_[i].PlugAtResetOf, [this, i] { plug(i); });
        } else {
            schedule(plan_[i].PlugAt, [this, i] { plug(i); });
        }
        if (plan_[i].ReplugAtResetOf) {
            // Unplugs first, so that the controller gives up its old connection before plug opens
            // a new one.
            atResetOf(*plan_[i].ReplugAtResetOf, [this, i] {
                unplug(i);
                plug(i);
            });
        }
        if (plan_[i].UnplugAt) schedule(*plan_[i].UnplugAt, [this, i] { unplug(i); });
        if (plan_[i].ReplugAt) schedule(*plan_[i].ReplugAt, [this, i] { plug(i); });
        if (plan_[i].XInputAt) schedule(*plan_[i].XInputAt, [this, i] { switchToXInput(i); });
    }
}

ScenarioRunner::~ScenarioRunner() {
    {
        // Waits for a job that is running now; one that falls due later finds alive false and
        // leaves the runner alone.
        std::lock_guard lock(lifetime_->mutex);
        lifetime_->alive = false;
    }
    // Detached while controllers_ and dumps_ still exist for the last dumps.
    for (const auto& controller : controllers_) {
        controller->SetChangeListener({});
        controller->GameInput().SetVibrationListener({});
    }
    WriteLastDumps();
}

void ScenarioRunner::WriteLastDumps() {
    if (dumpWriter_) dumpWriter_->Finish();
}

void ScenarioRunner::plug(std::size_t index) {
    const auto& step = plan_[index];
    // A controller in XInput mode has no device to name in the log and gets no input reports, so
    // this returns before both.
    if (step.XInputMode) {
        simulator_.PlugInXInputMode(controllers_[index]);
        Log::Information(fmt::format("Simulator: {} plugged in in XInput mode (product id 0x{:04X})", step.Model,
                                     controllers_[index]->XInputProductId()));
        return;
    }
    simulator_.Plug(controllers_[index]);
    const auto device = controllers_[index]->Device();
    Log::Information(fmt::format("Simulator: {} plugged in as device {} (product id 0x{:04X})", step.Model,
                                 device->InstanceId(), device->HardwareProductId()));
    if (step.UnpacedInput) {
        controllers_[index]->StartUnpacedInputReports(step.OldFirmwareReports);
    } else if (step.InputRate > 0) {
        // The period is a second divided by the rate: 250 reports a second give 4,000,000 ns.
        // StartInputReports raises a period below 1 ms to 1 ms, so rates above 1000 run at 1000.
        controllers_[index]->StartInputReports(std::chrono::nanoseconds{std::chrono::seconds{1}} / step.InputRate,
                                               step.OldFirmwareReports);
    }
}

void ScenarioRunner::unplug(std::size_t index) {
    const auto& controller = controllers_[index];
    const auto device = controller->Device();
    // A controller with a device, one in XInput mode and one away for a reset each need the
    // unplug; in any other case it is gone already and nothing is logged. The device is fetched
    // before the unplug because its instance id is logged afterwards.
    if (device) {
        simulator_.Unplug(controller);
        Log::Information(fmt::format("Simulator: {} unplugged (device {})", plan_[index].Model, device->InstanceId()));
    } else if (controller->InXInputMode()) {
        simulator_.Unplug(controller);
        Log::Information(fmt::format("Simulator: {} unplugged (in XInput mode)", plan_[index].Model));
    } else if (controller->AwayForReset()) {
        simulator_.Unplug(controller);
        Log::Information(
            fmt::format("Simulator: {} unplugged while away for a reset: it stays away", plan_[index].Model));
    }
}

void ScenarioRunner::switchToXInput(std::size_t index) {
    const auto& step = plan_[index];
    const auto& controller = controllers_[index];
    // Unplugged by then: there is nothing to switch.
    if (!controller->Device()) return;
    simulator_.SwitchToXInput(controller, step.XInputSwitchFails);
    if (step.XInputSwitchFails) {
        Log::Information(fmt::format("Simulator: {} began a switch into XInput mode and stopped half-way", step.Model));
    } else {
        Log::Information(fmt::format("Simulator: {} switched into XInput mode (product id 0x{:04X})", step.Model,
                                     controller->XInputProductId()));
    }
}

void ScenarioRunner::schedule(std::chrono::milliseconds after, std::function<void()> job) {
    simulator_.After(after, whileAlive(std::move(job)));
}

void ScenarioRunner::atResetOf(std::size_t index, std::function<void()> job) {
    simulator_.AfterNextReset(controllers_[index], whileAlive(std::move(job)));
}

std::function<void()> ScenarioRunner::whileAlive(std::function<void()> job) const {
    // The job runs with the mutex held, so the destructor cannot get past its own lock halfway
    // through one. The wrapper owns a share of Lifetime, which keeps the check valid after the
    // runner has gone.
    return [lifetime = lifetime_, job = std::move(job)] {
        std::lock_guard lock(lifetime->mutex);
        if (lifetime->alive) job();
    };
}

void ScenarioRunner::dump(std::size_t index) const {
    // A dump that cannot be written costs a log entry; the exception does not reach the dump
    // writer that called this.
    try {
        dumps_[index]->Write(*controllers_[index]);
    } catch (const std::exception& e) {
        Log::Error(fmt::format("Simulator: {}", e.what()));
    }
}

}  // namespace Dravin::Simulator::Controllers
