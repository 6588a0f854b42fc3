#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Async/TimerService.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Devices/IApplicationLink.h"
#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Core/Devices/Input/XBoxXControllerKeyParser.h"
#include "Core/Devices/ModelProxy.h"
#include "Core/Devices/ProxyPorts.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/KeyStateArgs.h"
#include "Core/Profile/CommandQueue.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/IdleDevicePorts.h"
#include "fixtures/ManualTimerService.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Dravin::Testing::DeviceProxyRigs {

// A model proxy whose model is "TestModel"; it counts its heartbeats, keeps the 60-byte
// messages that are not reports and may take the old firmware's reports.
class TestProxy final : public Devices::ModelProxy {
public:
    TestProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
              const Devices::ProxyPorts& ports, bool withOldFirmwareParser = false)
        : ModelProxy(std::move(device), config, config.Modes.front(), ports, "TestModel",
                     std::make_unique<Services::GamepadStateParseService>(),
                     withOldFirmwareParser ? std::make_unique<Devices::XBoxXControllerKeyParser>() : nullptr) {}

    Task Heartbeat() override {
        ++Beats;
        return ModelProxy::Heartbeat();
    }
    void MarkLoaded() {
        UpdateDeviceState([](Devices::DeviceState& state) { state.isLoading = false; });
    }
    void UseOldFirmware() { SetOldFirmware(); }

    std::atomic<int> Beats{0};
    std::vector<std::vector<std::uint8_t>> OtherMessages;

protected:
    void OnDeviceMessage(const std::vector<std::uint8_t>& data) override { OtherMessages.push_back(data); }
};

// The application as the proxies reach it: a window whose focus the test sets, and a page
// that records every message, request to sync and live-input change.
class PageRecorder final : public Devices::IApplicationLink {
public:
    void SetFocused(bool focused) { focused_ = focused; }

    bool AppFocused() const override { return focused_.load(); }
    Architecture::Async::Task<> SendMsgToWeb(const std::string& action,
                                             Architecture::Event::Object payload) const override {
        std::lock_guard lock(mutex_);
        messages_.push_back({action, payload.ToJson()});
        return Architecture::Async::Task<>::CompletedTask();
    }
    Architecture::Async::Task<> ReqSyncProfile() const override { return Architecture::Async::Task<>::CompletedTask(); }
    void RaiseKeyChanged(const Models::KeyStateArgs& args) const override {
        std::lock_guard lock(mutex_);
        keyChanges_.push_back(args);
    }
    std::shared_ptr<Platform::AppModel::CoreDispatcher> WindowDispatcher() const override { return nullptr; }

    // The payloads sent with `action`, in order.
    std::vector<nlohmann::ordered_json> Sent(const std::string& action) const {
        std::lock_guard lock(mutex_);
        std::vector<nlohmann::ordered_json> payloads;
        for (const auto& [name, payload] : messages_) {
            if (name == action) payloads.push_back(payload);
        }
        return payloads;
    }
    std::vector<Models::KeyStateArgs> KeyChanges() const {
        std::lock_guard lock(mutex_);
        return keyChanges_;
    }

private:
    std::atomic<bool> focused_{true};
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::string, nlohmann::ordered_json>> messages_;
    mutable std::vector<Models::KeyStateArgs> keyChanges_;
};

// One simulated controller in pump mode on the manual clock, a catalogue entry of one
// wired mode with its ids, the log captured, and recording ports: a focused window and a
// recording page, no firmware update, and a command queue of the rig's own that sends
// while the window has the focus.
class ProxyRig {
public:
    ProxyRig() {
        controller = simulator.AddController(Simulator::Controllers::FindControllerModel("RowanPro"));
        simulator.Plug(controller);
        device = controller->Device();
        config.DeviceName = "Test Model";
        config.ProductType = "TestModel";
        Models::ModeConfig mode;
        mode.Vid = device->HardwareVendorId();
        mode.Pid = device->HardwareProductId();
        mode.ThemeFolder = "TestTheme";
        config.Modes.push_back(mode);
    }
    ProxyRig(const ProxyRig&) = delete;
    ProxyRig& operator=(const ProxyRig&) = delete;

    std::string Id() const { return std::to_string(device->InstanceId()); }

    Devices::ProxyPorts Ports() { return {page, IdleDevicePorts::Instance(), *queue}; }

    // Sends a page request to this controller's proxy, as the bridge does; throws what
    // the request failed with.
    void Request(const std::string& name, const nlohmann::ordered_json& payload) const {
        const Architecture::Event::Object boxed =
            payload.is_null() ? Architecture::Event::Object() : Architecture::Event::Object(payload);
        Architecture::Event::EventBus::SendAsync(name, boxed, Id()).Get();
    }

    // The heartbeats the controller received as configuration messages, their bytes.
    std::vector<std::vector<std::uint8_t>> Heartbeats() const {
        std::vector<std::vector<std::uint8_t>> beats;
        for (const auto& record : controller->Received()) {
            if (record.Type == 15 && !record.Bytes.empty() && record.Bytes[0] == 0xF2) beats.push_back(record.Bytes);
        }
        return beats;
    }

    void Advance(std::chrono::nanoseconds span) { time.Timers().Advance(span); }

    CapturedLog log;
    ManualTimeScope time;
    Simulator::Controllers::Simulator simulator{Simulator::Controllers::Delivery::Pump};
    std::shared_ptr<Simulator::Controllers::SimulatedController> controller;
    std::shared_ptr<Platform::Accessory::D4XDevice> device;
    Models::DeviceConfig config;
    PageRecorder page;
    std::shared_ptr<Profile::CommandQueue> queue = Profile::CommandQueue::Create(
        Architecture::Async::TimerService::Current(), [this] { return page.AppFocused(); });
};

}  // namespace Dravin::Testing::DeviceProxyRigs
