#pragma once

#include "Platform/Accessory/GameControllerViews.h"
#include "Simulator/Controllers/ControllerFaults.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/ReceivedStep.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravin::Simulator::Controllers {

// A scenario that cannot be run; the text says where and why
// ("controllers[1].plugAt: expected a number").
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One controller of a scenario and what happens to it. Times count from the start.
struct ScenarioController {
    std::string Model;
    std::optional<std::uint16_t> ProductId;
    std::optional<std::string> FirmwareDigits;
    std::string DongleDigits;
    std::uint16_t HardwareMinor = 0;
    // The game-controller kinds it shows itself as; none makes it a device discovery skips.
    Platform::Accessory::GameControllerViews Views{.Gamepad = true};
    // Input reports per second; none at 0.
    unsigned InputRate = 0;
    // Input reports as fast as the host takes them, instead of InputRate's.
    bool UnpacedInput = false;
    bool OldFirmwareReports = false;
    bool AnswerHeartbeats = false;
    bool NoticeAfterSwitch = false;
    std::chrono::milliseconds PlugAt{0};
    std::optional<std::chrono::milliseconds> UnplugAt;
    std::optional<std::chrono::milliseconds> ReplugAt;
    // By the index of another controller of the scenario: plugged in first, instead of at
    // PlugAt, when that one first leaves for a reset by its boot code; unplugged and plugged
    // in again as a new device then.
    std::optional<std::size_t> PlugAtResetOf;
    std::optional<std::size_t> ReplugAtResetOf;
    // Plugged in XInput mode, or switched into it at XInputAt (a switch that stops half-way
    // when XInputSwitchFails), showing XInputProductId there when given.
    bool XInputMode = false;
    std::optional<std::chrono::milliseconds> XInputAt;
    bool XInputSwitchFails = false;
    std::optional<std::uint16_t> XInputProductId;
    // Its boot code takes only packages without a key.
    bool KeylessBoot = false;
    // Plugged in running its boot code, as an update left half-way.
    bool BootMode = false;
    std::chrono::milliseconds ResetDowntime = FirmwareResetDowntime;
    ControllerFaults Faults;
    // What the controller does of its own accord once given messages arrived, in order.
    std::vector<ReceivedStep> OnReceived;
};

// Which controllers are plugged in and when, and their faults. The format is described in
// Simulator/Scenarios/README.md.
struct Scenario {
    // Each controller answers on a thread of its own: far more controllers than are ever
    // plugged into one computer, and few enough threads for any machine.
    static constexpr std::size_t MaxControllers = 64;

    std::vector<ScenarioController> Controllers;
    // Times count from when the host first listens for controllers, not from the start.
    bool FromListening = false;

    // Both throw a ScenarioError; Load also for a file it cannot read, saying why.
    static Scenario Parse(const nlohmann::json& document);
    static Scenario Load(const std::filesystem::path& file);
};

}  // namespace Dravin::Simulator::Controllers
