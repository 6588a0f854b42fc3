#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Core/Devices/Input/XBoxXControllerKeyParser.h"
#include "Core/Devices/ModelProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/KeyStateArgs.h"
#include "Core/Models/WebMessage.h"
#include "Core/Services/AppService.h"
#include "Core/Services/FirmwareUpdateService.h"
#include "Core/Services/WebMessageService.h"
#include "Platform/Accessory/D4XDevice.h"
#include "fixtures/IdleDevicePorts.h"
#include "fixtures/TempFolder.h"
#include "unit/CommandQueue/QueueRig.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Testing::DeviceProxyRigs {

// The process hub keeps its settings in the local folder: a temporary one.
inline const LocalDataFolder& HubFolder() {
    static const LocalDataFolder folder;
    return folder;
}

// The ports of the process's hub and update service, as discovery hands them to its proxies.
inline Devices::ProxyPorts HubPorts() {
    HubFolder();
    return {Services::AppService::Instance(), Services::FirmwareUpdateService::Instance()};
}

// A model proxy whose model is "TestModel"; it counts its heartbeats, keeps the 60-byte
// messages that are not reports and may take the old firmware's reports.
class TestProxy final : public Devices::ModelProxy {
public:
    TestProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
              bool withOldFirmwareParser = false)
        : ModelProxy(std::move(device), config, config.Modes.front(), HubPorts(), "TestModel",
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

// The page as the bridge reaches it: every "sendFromBackend" and every live-input change.
class PageRecorder {
public:
    PageRecorder() {
        sent_ = Architecture::Event::EventBus::SubscribeNotification<Models::WebMessage>(
            Architecture::Event::EType::SendMessageToWeb, [this](const Models::WebMessage& message) {
                std::lock_guard lock(mutex_);
                messages_.push_back({message.action, message.payload.ToJson()});
                return Architecture::Async::Task<>::CompletedTask();
            });
        keys_ = Services::AppService::Instance().MessageService()->OnKeyChanged.Add(
            [this](const Models::KeyStateArgs& args) {
                std::lock_guard lock(mutex_);
                keyChanges_.push_back(args);
            });
    }
    ~PageRecorder() {
        Architecture::Event::EventBus::UnsubscribeNotification(Architecture::Event::EType::SendMessageToWeb, sent_);
        Services::AppService::Instance().MessageService()->OnKeyChanged.Remove(keys_);
    }
    PageRecorder(const PageRecorder&) = delete;
    PageRecorder& operator=(const PageRecorder&) = delete;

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
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> messages_;
    std::vector<Models::KeyStateArgs> keyChanges_;
    Architecture::Event::SubscriptionToken sent_ = 0;
    Architecture::Event::EventToken keys_ = 0;
};

// One simulated controller in pump mode on the manual clock, a catalogue entry of one
// wired mode with its ids, the hub focused and the log captured.
class ProxyRig {
public:
    ProxyRig() {
        HubFolder();
        Services::AppService::Instance().AppFocused(true);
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
    ~ProxyRig() { Services::AppService::Instance().AppFocused(true); }
    ProxyRig(const ProxyRig&) = delete;
    ProxyRig& operator=(const ProxyRig&) = delete;

    std::string Id() const { return std::to_string(device->InstanceId()); }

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
};

}  // namespace Dravin::Testing::DeviceProxyRigs
