#pragma once

#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/Input/InputReportParser.h"
#include "Core/Models/BaseControllerState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Devices {

// What every controller model's proxy shares: its report parsers and the routing of the
// controller's messages to them, the live-input road to the page, the heartbeat, start-up
// and dispose. A model whose own operations are not built yet answers each request with
// a Warning and stays loading.
class ModelProxy : public DeviceProxy {
public:
    // The message type of command messages; rumble goes as type 9.
    static constexpr std::uint8_t MESSAGE_ID = 15;
    static constexpr std::uint8_t HeartbeatCommand = 0xF2;

    // `logName` starts the start-up and dispose lines ("<logName> proxy initialization").
    // `oldFirmwareParser` is the 32-byte parser of the models that have one, else null.
    ModelProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
               const Models::ModeConfig& mode, const ProxyPorts& ports, std::string logName,
               std::unique_ptr<InputReportParser> stateParser,
               std::unique_ptr<InputReportParser> oldFirmwareParser = nullptr);
    ~ModelProxy() override;

    void Initialization() override;
    void LoadAllProfiles() override;
    void SwitchProfile(Object payload) override;
    void SaveProfile(Object payload) override;
    void Vibrate(Object payload) override;
    void Identify() override;
    void Calibrate(Object payload) override;
    void RequestToUpdate() override;
    void RequestSelectFileToUpdate() override;
    void Dispose() override;
    // F2 00, or F2 01 while the page tests, at once; nothing while loading.
    Task Heartbeat() override;

    // The last reported state (the old state of the next report), a copy.
    Models::BaseControllerState KeyState() const;

protected:
    // A 60-byte message that is not an input report. The placeholders ignore it.
    virtual void OnDeviceMessage(const std::vector<std::uint8_t>& data);
    // Whether the model has a parser of the 32-byte reports of old firmware.
    bool HasOldFirmwareParser() const { return oldFirmwareParser_ != nullptr; }
    // Set by the profile loading of models that have an old-firmware parser.
    void SetOldFirmware();
    // "The request {0} is not available for {1} in this version", at Warning.
    void NotAvailable(std::string_view request) const;

private:
    void Device_MessageReceived(const std::vector<std::uint8_t>& data);
    void StateParseService_KeyStateChanged(const Models::BaseControllerState& oldState,
                                           const Models::BaseControllerState& newState);
    // Tells the page the new calibration state, then keeps the report as the last one.
    static Task reportCalibration(std::shared_ptr<ModelProxy> self, nlohmann::ordered_json payload,
                                  Models::BaseControllerState newState);
    void storeKeyState(const Models::BaseControllerState& state);

    const std::string logName_;
    const std::unique_ptr<InputReportParser> stateParser_;
    const std::unique_ptr<InputReportParser> oldFirmwareParser_;
    std::atomic<bool> isOldFirmware_{false};
    std::uint64_t messageHandler_ = 0;

    mutable std::mutex stateMutex_;
    Models::BaseControllerState keyState_;
    std::int32_t lastCalMode_ = 0;
    std::int32_t lastCalStatus_ = 0;
};

}  // namespace Dravin::Devices
