#pragma once

#include "Core/Models/UpdateType.h"

#include <cstdint>
#include <string_view>

namespace Dravin::Devices {

class DeviceProxy;

// One firmware package of a model, named by the key its mode rows give; its version comes
// from the file name. A dongle package names the package of the controller behind it.
struct PackageRow {
    // Whether a controller can take the package at all.
    using Gate = bool (*)(const DeviceProxy& proxy);

    std::string_view Key;
    // Relative to the installed application folder.
    std::string_view FwPath;
    Models::UpdateType UpdateType;
    std::string_view Identifier;
    std::int32_t EstimatedDuration;
    // A dongle package's controller package; empty for a controller package.
    std::string_view ControllerKey = {};
    // Null when every controller of the mode can take it; otherwise a controller the gate
    // turns away is offered nothing.
    Gate ServedOnlyWhen = nullptr;
};

}  // namespace Dravin::Devices
