#pragma once

#include "Core/Architecture/Logger/LogEvent.h"
#include "Core/Architecture/Logger/LogEventLevel.h"
#include "Core/Devices/DeviceProxy.h"
#include "Core/Services/AppService.h"
#include "Core/Services/DeviceService.h"
#include "Simulator/Controllers/SimulatedController.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {

// How the command queue logs a send that found its controller gone.
inline constexpr std::string_view FirmwareRestartSendError = "The device is not connected: ";
// How the library's host logs a write over the connection a reset closed, when the library
// tries to re-open before the controller is back.
inline constexpr std::string_view FirmwareReopenWriteError =
    "writeGipDevice: Dravin::Platform::Accessory::D4XDeviceException: 0x80070006: ";

// One page call as the page receives it.
struct FirmwarePageCall {
    std::string function;         // "sendFromBackend" or "dispatch"
    nlohmann::ordered_json args;  // the arguments as a JSON array
    std::string Action() const { return args.empty() || !args[0].is_string() ? "" : args[0].get<std::string>(); }
    // The payload after the action, null when there is none.
    nlohmann::ordered_json Payload() const { return args.size() > 1 ? args[1] : nlohmann::ordered_json(); }
};

// The firmware-update road as the program runs it, on the real clock: the process hub with
// its real services, the host page over a recording browser, greeted once so discovery runs;
// simulated controllers on threads of their own with their boot code, and the real library.
// The packages are read from an install folder of the test program's own, a copy of the
// built sample packages, put back before each test. Everything but the log lives as long as
// the test program, as in the program; each test leaves no controller connected and no
// update running.
class FirmwareUpdateTest : public ::testing::Test {
protected:
    using Controller = std::shared_ptr<Simulator::Controllers::SimulatedController>;
    using Level = Architecture::Logger::LogEventLevel;

    // The wired and the wireless (through the dongle) White RowanPro.
    static constexpr std::uint16_t WiredRowanPro = 0x1101;
    static constexpr std::uint16_t WirelessRowanPro = 0x1102;
    // What the wired one's catalogue package holds, as the controller reports it.
    static constexpr std::string_view WiredPackage = "RowanPro/PCWireless/WB_PQ4203_DV_V999_Key.ufw";
    static constexpr std::string_view WiredPackageWithoutKey = "RowanPro/PCWireless/WB_PQ4203_DV_V999_No_Key.ufw";
    static constexpr std::string_view WirelessPackage = "RowanPro/PCWireless/WB_PQ4203_DG_V999_Key.ufw";
    static constexpr std::string_view WirelessPackageWithoutKey = "RowanPro/PCWireless/WB_PQ4203_DG_V999_No_Key.ufw";

    FirmwareUpdateTest();
    ~FirmwareUpdateTest() override;

    static Services::DeviceProxyMap& Proxies() {
        return Services::AppService::Instance().DeviceService()->DeviceProxies();
    }
    // The install folder's copy of a sample package, by its path under FirmwarePackages.
    static std::filesystem::path InstalledPackage(std::string_view package);
    // The built packages copied into the install folder anew.
    static void RestorePackages();
    // The install folder's `package` replaced by the built package `other` (both by their
    // paths under FirmwarePackages), as if the files had been mixed up.
    static void ReplacePackage(std::string_view package, std::string_view other);

    // A RowanPro reporting `productId`, changed by `prepare`, not yet plugged in.
    Controller Add(std::uint16_t productId, const std::function<void(const Controller&)>& prepare = {});
    void PlugIn(const Controller& controller);
    // The same, plugged in.
    Controller Plug(std::uint16_t productId, const std::function<void(const Controller&)>& prepare = {});
    // The same, waiting until its proxy has read its profiles.
    Controller PlugLoaded(std::uint16_t productId, const std::function<void(const Controller&)>& prepare = {});
    void Unplug(const Controller& controller);
    // Runs `job` on the accessory's event thread right after the removal of the controller's
    // next reset by its boot code is reported.
    static void AtNextReset(const Controller& controller, std::function<void()> job);

    // A page request for one controller ("commonReq"), through the bridge, waited for.
    void Request(const std::string& requestType, std::uint32_t instanceId);
    // Lets everything posted to the UI thread so far run.
    static void DrainUi();

    // Polls until `condition` holds; false after `bound`.
    static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound = HangLimit);
    // Waits until the page heard the update end; its payload, null when it did not.
    nlohmann::ordered_json WaitForFinished() const;

    std::vector<FirmwarePageCall> Calls() const;
    std::vector<FirmwarePageCall> Calls(std::string_view action) const;
    std::vector<nlohmann::ordered_json> Payloads(std::string_view action) const;
    static void ClearCalls();

    std::vector<std::string> LogLines(Level level) const;
    // The Error lines but those of a send that met the controller restarting before its
    // removal was reported (a heartbeat, every 300 ms), which the queue logs as it should.
    std::vector<std::string> UnexpectedErrors() const;
    std::vector<std::string> LogLines() const;
    // The log as text, for failure messages.
    std::string LogText() const;

    // The firmware-link messages (type 15, F0 ...) a controller received.
    static std::size_t LinkMessagesReceived(const Controller& controller);

    std::vector<Controller> plugged_;

private:
    // The events logged since the test began.
    std::vector<Architecture::Logger::LogEvent> LogEvents() const;

    // Where the test's events begin in the process's log.
    std::size_t logFrom_ = 0;
};

}  // namespace Dravin::Testing
