#pragma once

#include <string_view>

namespace Dravin::Platform::GamingInput {

// What a device-information record describes; the stand-in reports device interfaces only.
enum class DeviceInformationKind {
    Unknown,
    DeviceInterface,
};

// The kind's name, as the platform writes it ("DeviceInterface").
std::string_view ToString(DeviceInformationKind kind);

}  // namespace Dravin::Platform::GamingInput
