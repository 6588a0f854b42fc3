#pragma once

#include "Core/Models/FirmwareInfo.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <optional>
#include <string>

namespace Dravin::Devices {

// The firmware callbacks of the catalogue's modes. Each call returns a copy of the
// mode's package (its controller package copied with it) whose flags it computes from the
// proxy's versions, so no two calls, and no two controllers, share flags; the package
// record itself never changes.
class FirmwareCallbacks {
public:
    using Callback = Models::ModeConfig::FirmwareCallback;
    using Package = std::shared_ptr<const Models::FirmwareInfo>;

    // hasUpdate when the package is newer than the controller; with a must-update version,
    // mustUpdate when the controller is older than it.
    static Callback Wired(Package package, std::optional<std::string> mustUpdateVersion);
    // On the dongle package: hasUpdate when it is newer than the dongle, and on its
    // controller package hasUpdate when that is newer than the controller.
    // `clearMustUpdate` keeps the dongle package's mustUpdate false.
    static Callback Wireless(Package donglePackage, bool clearMustUpdate);
    // A mode whose controllers have no package.
    static Callback None();
    // The older Rowan: no package for hardware revision 30 or firmware before 3.0.0;
    // otherwise as a wired mode that must update below 3.2.7.
    static Callback Rowan(Package package);
};

}  // namespace Dravin::Devices
