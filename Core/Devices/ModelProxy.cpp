/*
 * Routes a controller's messages by length and first byte: input reports go to a parser, other
 * messages of full length to OnDeviceMessage. A parser answers through its KeyStateChanged event,
 * still within the same call, and the handler updates the device state, raises the key change and
 * keeps the report as the next one's old state. A changed calibration takes a detour over the page
 * before the report is kept. The mutex guards the handler token, the last key state and the last
 * calibration values. Initialization starts the listening, and Dispose ends it before the queue
 * forgets the device.
 */
#include "Core/Devices/ModelProxy.h"

#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Core/Models/KeyStateArgs.h"
#include "Core/Profile/DeviceMessage.h"
#include "Platform/Accessory/D4XDevice.h"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <utility>

namespace Dravin::Devices {

using Architecture::Logger::Log;
using Architecture::Logger::LogHelper;

namespace {

constexpr std::uint8_t modelProxyReportMarker = 0xE0;
constexpr std::size_t modelProxyOldReportLength = 32;

// "CalibrationStateChanged": which parts the controller has calibrated, bit by bit.
nlohmann::ordered_json modelProxyCalibrationState(const std::string& deviceId, std::int32_t calMode,
                                                  std::uint8_t calStatus) {
    auto payload = nlohmann::ordered_json::object();
    payload["deviceId"] = deviceId;
    payload["isCalMode"] = calMode != 1;
    payload["LS"] = (calStatus & 0x01) != 0;
    payload["RS"] = (calStatus & 0x02) != 0;
    payload["LT"] = (calStatus & 0x04) != 0;
    payload["RT"] = (calStatus & 0x08) != 0;
    payload["Sensor"] = (calStatus & 0x10) != 0;
    return payload;
}

}  // namespace

ModelProxy::ModelProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                       const Models::ModeConfig& mode, const ProxyPorts& ports, std::string logName,
                       std::unique_ptr<InputReportParser> stateParser,
                       std::unique_ptr<InputReportParser> oldFirmwareParser)
    : DeviceProxy(std::move(device), config, mode, ports),
      logName_(std::move(logName)),
      stateParser_(std::move(stateParser)),
      oldFirmwareParser_(std::move(oldFirmwareParser)) {
    // The parsers are the proxy's own and raise only inside Device_MessageReceived, which
    // holds the proxy; the handler still takes it weakly, as every handler does.
    const auto onReport = [this](const Models::BaseControllerState& oldState,
                                 const Models::BaseControllerState& newState) {
        if (auto self = std::static_pointer_cast<ModelProxy>(weak_from_this().lock())) {
            self->StateParseService_KeyStateChanged(oldState, newState);
        }
    };
    stateParser_->KeyStateChanged.Add(onReport);
    // Both parsers share one handler, so reports of either length take the same road from here.
    if (oldFirmwareParser_) oldFirmwareParser_->KeyStateChanged.Add(onReport);
}

ModelProxy::~ModelProxy() {
    if (messageHandler_ != 0) Device()->MessageBReceived.Remove(messageHandler_);
}

void ModelProxy::Initialization() {
    Log::Information(logName_ + " proxy initialization");
    // The event holds the proxy weakly: a strong pointer would keep it alive for as long as the
    // device keeps the handler.
    const auto token = Device()->MessageBReceived.Add(
        [weak = std::weak_ptr<ModelProxy>(std::static_pointer_cast<ModelProxy>(shared_from_this()))](
            const std::shared_ptr<Platform::Accessory::D4XDevice>&, const std::vector<std::uint8_t>& data) {
            if (auto self = weak.lock()) self->Device_MessageReceived(data);
        });
    std::lock_guard lock(stateMutex_);
    messageHandler_ = token;
}

void ModelProxy::LoadAllProfiles() { NotAvailable("LoadAllProfiles"); }
void ModelProxy::SwitchProfile(Object) { NotAvailable("switchProfile"); }
void ModelProxy::SaveProfile(Object) { NotAvailable("saveProfile"); }
void ModelProxy::Vibrate(Object) { NotAvailable("vibration"); }
void ModelProxy::Identify() { NotAvailable("identify"); }
void ModelProxy::Calibrate(Object) { NotAvailable("calibrate"); }
void ModelProxy::RequestToUpdate() { NotAvailable("requestToUpdate"); }
void ModelProxy::RequestSelectFileToUpdate() { NotAvailable("requestSelectFileToUpdate"); }

void ModelProxy::Dispose() {
    Log::Information(logName_ + " proxy disposed");
    std::uint64_t token = 0;
    {
        std::lock_guard lock(stateMutex_);
        // Leaves 0 behind, so a second Dispose or the destructor has nothing to remove. The
        // removal itself happens after the lock is released.
        token = std::exchange(messageHandler_, 0);
    }
    if (token != 0) Device()->MessageBReceived.Remove(token);
    // Disposed first: a handler or heartbeat still under way then queues nothing anew.
    DeviceProxy::Dispose();
    Queue().RemoveDevice(InstanceId());
}

ModelProxy::Task ModelProxy::Heartbeat() {
    // While the device loads, neither the beat nor the base's heartbeat runs.
    if (GetDeviceState().isLoading) return Task::CompletedTask();
    const std::array<std::uint8_t, 2> beat{HeartbeatCommand,
                                           static_cast<std::uint8_t>(GetTestingInfo()->isTesting ? 1 : 0)};
    Queue().Add(Device(), Profile::DeviceMessage::ImmediateWithoutAck(MESSAGE_ID, beat));
    return DeviceProxy::Heartbeat();
}

Models::BaseControllerState ModelProxy::KeyState() const {
    std::lock_guard lock(stateMutex_);
    return keyState_;
}

void ModelProxy::OnDeviceMessage(const std::vector<std::uint8_t>&) {}

void ModelProxy::SetOldFirmware() { isOldFirmware_ = true; }

void ModelProxy::NotAvailable(std::string_view request) const {
    // The text given to Admit names the request but not the product, so the same request on two
    // models is asked about with the same text.
    if (!Architecture::Logger::RepeatedLines::Admit(fmt::format("The request {0} is not available", request),
                                                    Architecture::Logger::LogEventLevel::Warning)) {
        return;
    }
    Log::Warning(
        fmt::format("The request {0} is not available for {1} in this version", request, Config().ProductType));
}

void ModelProxy::Device_MessageReceived(const std::vector<std::uint8_t>& data) {
    try {
        // Tested before the full-length check, which would drop a 32-byte message. No marker is
        // looked for here; the parser, the mark from SetOldFirmware and the exact length decide
        // together.
        if (oldFirmwareParser_ && isOldFirmware_ && data.size() == modelProxyOldReportLength) {
            oldFirmwareParser_->Update(KeyState(), data);
            return;
        }
        if (data.size() != Platform::Accessory::D4XDevice::MessageLength) return;
        if (data[0] == modelProxyReportMarker) {
            // KeyState returns a copy and has released the mutex by the time the parser raises its
            // event. The handler locks the same mutex, which is not recursive, so holding it
            // across this call would deadlock.
            stateParser_->Update(KeyState(), data);
            return;
        }
        OnDeviceMessage(data);
    } catch (...) {
        // The controller's event thread must go on with the next message.
        LogHelper::Error(std::current_exception());
    }
}

void ModelProxy::StateParseService_KeyStateChanged(const Models::BaseControllerState& oldState,
                                                   const Models::BaseControllerState& newState) {
    // Done before the key change is raised, so its handlers find the battery and charge values of
    // this report in the device state.
    UpdateDeviceState([&](Devices::DeviceState& state) {
        state.batteryLevel = newState.Battery;
        state.chargeState = newState.ChargeStatus;
    });
    RaiseKeyChanged(Models::KeyStateArgs(DeviceId(), oldState, newState));

    bool calibrationChanged = false;
    {
        std::lock_guard lock(stateMutex_);
        // Compared and replaced under one lock, so one change is told once. Both values start at
        // 0: a first report with mode 0 and status 0 tells the page nothing.
        if (newState.CalStatus != lastCalStatus_ || newState.CalMode != lastCalMode_) {
            lastCalStatus_ = newState.CalStatus;
            lastCalMode_ = newState.CalMode;
            calibrationChanged = true;
        }
    }
    if (!calibrationChanged) {
        storeKeyState(newState);
        return;
    }
    auto self = std::static_pointer_cast<ModelProxy>(shared_from_this());
    // Nobody waits for the report's road; its failure is logged where it happens.
    reportCalibration(std::move(self), modelProxyCalibrationState(DeviceId(), newState.CalMode, newState.CalStatus),
                      newState);
}

// Proxy, payload and state come by value because the coroutine can outlive the handler that starts
// it, where newState is only a reference to the parser's own state.
ModelProxy::Task ModelProxy::reportCalibration(std::shared_ptr<ModelProxy> self, nlohmann::ordered_json payload,
                                               Models::BaseControllerState newState) {
    std::exception_ptr failure;
    try {
        auto sent = self->SendToPage("CalibrationStateChanged", Object(std::move(payload)));
        co_await sent;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) LogHelper::Error(failure);
    // Reached after a failed send too, so a page that cannot be told does not stop the old state
    // from moving on.
    self->storeKeyState(newState);
}

void ModelProxy::storeKeyState(const Models::BaseControllerState& state) {
    std::lock_guard lock(stateMutex_);
    keyState_ = state;
}

}  // namespace Dravin::Devices
