#pragma once

#include <string_view>

namespace Dravin::Platform::GamingInput {

// What a device-information record describes.
enum class DeviceInformationKind {
    Unknown,
    DeviceInterface,
    DeviceContainer,
    Device,
    DeviceInterfaceClass,
    AssociationEndpoint,
    AssociationEndpointContainer,
    AssociationEndpointService,
    DevicePanel,
};

// The kind's name, as the platform writes it ("DeviceInterface").
std::string_view ToString(DeviceInformationKind kind);

}  // namespace Dravin::Platform::GamingInput
