#pragma once

#include "Core/Models/FirmwareInfo.h"
#include "Core/Models/ModeConfig.h"

#include <memory>
#include <string>

namespace Dravin::Devices::Catalogue {

// The firmware callbacks of the catalogue's modes. Each call returns a copy of the
// mode's package (its controller package copied with it) whose flags it computes from the
// proxy's versions, so no two calls, and no two controllers, share flags; the package
// record itself never changes.
class FirmwareCallbacks {
public:
    using Callback = Models::ModeConfig::FirmwareCallback;
    using Package = std::shared_ptr<const Models::FirmwareInfo>;

    // hasUpdate when the package is newer than the controller, mustUpdate when the
    // controller is older than `mustUpdateBelow` (never for an empty one).
    static Callback Wired(Package package, std::string mustUpdateBelow);
    // On the dongle package: hasUpdate when it is newer than the dongle, and on its
    // controller package hasUpdate when that is newer than the controller; neither must.
    static Callback Wireless(Package donglePackage);
    // A mode whose controllers have no package.
    static Callback None();
};

}  // namespace Dravin::Devices::Catalogue
