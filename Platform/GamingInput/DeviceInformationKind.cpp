#include "Platform/GamingInput/DeviceInformationKind.h"

namespace Dravin::Platform::GamingInput {

std::string_view ToString(DeviceInformationKind kind) {
    switch (kind) {
    case DeviceInformationKind::DeviceInterface:
        return "DeviceInterface";
    case DeviceInformationKind::DeviceContainer:
        return "DeviceContainer";
    case DeviceInformationKind::Device:
        return "Device";
    case DeviceInformationKind::DeviceInterfaceClass:
        return "DeviceInterfaceClass";
    case DeviceInformationKind::AssociationEndpoint:
        return "AssociationEndpoint";
    case DeviceInformationKind::AssociationEndpointContainer:
        return "AssociationEndpointContainer";
    case DeviceInformationKind::AssociationEndpointService:
        return "AssociationEndpointService";
    case DeviceInformationKind::DevicePanel:
        return "DevicePanel";
    case DeviceInformationKind::Unknown:
        break;
    }
    return "Unknown";
}

}  // namespace Dravin::Platform::GamingInput
