#pragma once

#include "Core/Devices/PackageRow.h"
#include "Core/Models/FirmwareInfo.h"
#include "Core/Models/ModeConfig.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Dravin::Devices::Catalogue {

// The firmware packages of one model, made once while the catalogue is built and never
// changed: the firmware callbacks hand out copies with their own flags.
class ModelPackages {
public:
    using Package = std::shared_ptr<const Models::FirmwareInfo>;

    // A dongle package's controller package comes before it. Throws std::logic_error for
    // a key given twice or a controller package that is not there.
    explicit ModelPackages(std::span<const PackageRow> rows);

    // The firmware callback of a mode that hands out the package `key`: Wired, or Wireless
    // for a dongle package, behind the package's gate; one that hands out nothing for an
    // empty key. Throws std::logic_error for a key the model does not have.
    Models::ModeConfig::FirmwareCallback CallbackFor(std::string_view key, std::string mustUpdateBelow) const;

private:
    struct Kept {
        Package Record;
        PackageRow::Gate ServedOnlyWhen = nullptr;
    };
    std::map<std::string, Kept, std::less<>> packages_;
};

}  // namespace Dravin::Devices::Catalogue
