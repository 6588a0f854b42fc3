/*
 * Turns a kind into text; any value but DeviceInterface reads as "Unknown".
 */
#include "Platform/GamingInput/DeviceInformationKind.h"

namespace Dravin::Platform::GamingInput {

std::string_view ToString(DeviceInformationKind kind) {
    return kind == DeviceInformationKind::DeviceInterface ? "DeviceInterface" : "Unknown";
}

}  // namespace Dravin::Platform::GamingInput
