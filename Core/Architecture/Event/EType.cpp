/*
 * Gives an event type its text through a table indexed by the enumerator's numeric value.
 */
#include "Core/Architecture/Event/EType.h"

#include <array>
#include <string_view>

namespace Dravin::Architecture::Event {

std::string ToString(EType type) {
    // Entry order must follow the enumerators' values, 0 to 12. A new enumerator needs an entry
    // here and a larger array size, otherwise value 13 would come out as "13".
    static constexpr std::array<std::string_view, 13> names{"DeviceAdded",
                                                            "DeviceRemoved",
                                                            "ProfileLoaded",
                                                            "GipDataReceived",
                                                            "UpdateFirmwareRequested",
                                                            "WebMessageReceived",
                                                            "SendMessageToWeb",
                                                            "Dispatch",
                                                            "OpenDevTool",
                                                            "SwitchTheme",
                                                            "PromptMsg",
                                                            "XinputDetecionIssueFound",
                                                            "switchDeveloperMode"};
    // An enum can hold a number outside its enumerators, so both ends are checked while the index
    // is still signed; -1 cast to size_t would be huge.
    const auto index = static_cast<std::int32_t>(type);
    if (index >= 0 && index < static_cast<std::int32_t>(names.size())) {
        return std::string(names[static_cast<std::size_t>(index)]);
    }
    return std::to_string(index);
}

}  // namespace Dravin::Architecture::Event
