#pragma once

#include <cstdint>
#include <string>

namespace Dravin::Architecture::Event {

// The notification vocabulary of the event bus. A member's name, spelled exactly as
// here, is its event name.
enum class EType : std::int32_t {
    DeviceAdded = 0,
    DeviceRemoved = 1,
    ProfileLoaded = 2,
    GipDataReceived = 3,
    UpdateFirmwareRequested = 4,
    WebMessageReceived = 5,
    SendMessageToWeb = 6,
    Dispatch = 7,
    OpenDevTool = 8,
    SwitchTheme = 9,
    PromptMsg = 10,
    XinputDetecionIssueFound = 11,
    switchDeveloperMode = 12,
};

// The member's name; the decimal value for a number that names no member.
std::string ToString(EType type);

}  // namespace Dravin::Architecture::Event
