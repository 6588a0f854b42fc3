#pragma once

#include "Core/Devices/Catalogue/MappingSet.h"
#include "Core/Models/ConnectionType.h"
#include "Core/Models/ImageType.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <string_view>

namespace Dravin::Devices::Catalogue {

struct ModelRow;
class ModelPackages;

// One connection mode or edition of a model in the catalogue's table of modes
// (CatalogueRows); every mode carries the maker's vendor id.
struct ModeRow {
    // The ProductType of the model the mode belongs to.
    std::string_view Model;
    std::int32_t Pid;
    std::int32_t XInputPid;
    Models::ConnectionType Connection;
    std::string_view ThemeFolder;
    Models::ImageType Cover;
    // The key of the model's package the mode hands out; empty for a mode without one.
    std::string_view Package;
    MappingSet Mappings;
    // Empty: the model's name is shown.
    std::string_view DeviceName = {};
    std::string_view MinimumVersion = {};
    std::string_view CalibrationVersion = {};

    // The mode this row makes for `model`, handing out the package of `packages` it names;
    // a controller below the mode's minimum version (else the model's) must update. Throws
    // std::logic_error for a package the model does not have.
    Models::ModeConfig ToMode(const ModelRow& model, const ModelPackages& packages) const;
};

}  // namespace Dravin::Devices::Catalogue
