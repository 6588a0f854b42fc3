#pragma once

#include "Platform/Accessory/GameControllerVersionInfo.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/ProfileMemory.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace Dravin::Simulator::Controllers {

// How long a reset by its boot code keeps a controller away, unless told otherwise.
inline constexpr std::chrono::milliseconds FirmwareResetDowntime{1500};

// Calibration progress as the input reports carry it.
struct CalibrationState {
    // 1 is idle; anything else is calibrating.
    std::uint8_t Mode = 1;
    // Bit 0 left stick, 1 right stick, 2 left trigger, 3 right trigger, 4 motion sensor.
    std::uint8_t Status = 0;
};

// What a simulated controller holds: memory, versions, the selected slot, calibration.
struct ControllerState {
    explicit ControllerState(const ControllerModel& model) : Memory(model), FirmwareDigits(model.FirmwareDigits) {}

    ProfileMemory Memory;
    // Four ASCII digits each, as the version answer carries them; no dongle when empty.
    std::string FirmwareDigits;
    std::string DongleDigits;
    Platform::Accessory::GameControllerVersionInfo HardwareVersion;
    std::uint8_t SelectedSlot = 1;
    CalibrationState Calibration;
    // Options: a 60-byte answer to heartbeats; a selection notice after a switch.
    bool AnswerHeartbeats = false;
    bool NoticeAfterSwitch = false;
    // How long a reset by its boot code keeps it away.
    std::chrono::milliseconds ResetDowntime = FirmwareResetDowntime;

    // The firmware version record, with the digits as the hexadecimal Build ("0152" is
    // 0x152), as the component reports it.
    Platform::Accessory::GameControllerVersionInfo FirmwareVersion() const;
};

}  // namespace Dravin::Simulator::Controllers
