#pragma once

#include "Core/Models/FirmwareInfo.h"
#include "Core/Models/ModeConfig.h"
#include "Core/Models/UpdateType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Dravin::Devices {

// One firmware package of a model, named by the key its mode rows give; its version comes
// from the file name. A dongle package names the package of the controller behind it.
struct PackageRow {
    // How a mode hands out a package whose model has a rule of its own for it, given the
    // package and the version below which the controller must update.
    using Rule = Models::ModeConfig::FirmwareCallback (*)(std::shared_ptr<const Models::FirmwareInfo> package,
                                                          std::string mustUpdateBelow);

    std::string_view Key;
    // Relative to the installed application folder.
    std::string_view FwPath;
    Models::UpdateType UpdateType;
    std::string_view Identifier;
    std::int32_t EstimatedDuration;
    // A dongle package's controller package; empty for a controller package.
    std::string_view ControllerKey = {};
    // Null for the usual rules of FirmwareCallbacks: Wired for a controller package,
    // Wireless for a dongle package.
    Rule OwnRule = nullptr;
};

}  // namespace Dravin::Devices
