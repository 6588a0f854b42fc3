/*
 * Turns one row of the table of modes into the mode the program uses, adding the key tables, the
 * vendor id and the firmware callback.
 */
#include "Core/Devices/Catalogue/ModeRow.h"

#include "Core/Devices/Catalogue/MakerVendorId.h"
#include "Core/Devices/Catalogue/MappingTables.h"
#include "Core/Devices/Catalogue/ModelPackages.h"
#include "Core/Devices/Catalogue/ModelRow.h"

#include <string>
#include <utility>

namespace Dravin::Devices::Catalogue {

Models::ModeConfig ModeRow::ToMode(const ModelRow& model, const ModelPackages& packages) const {
    Models::ModeConfig mode;
    mode.ConnectionType = Connection;
    mode.DeviceName = DeviceName;
    mode.ThemeFolder = ThemeFolder;
    mode.CoverType = Cover;
    mode.MinimumVersion = MinimumVersion;
    mode.CalibrationVersion = CalibrationVersion;
    auto tables = MappingTables::Of(Mappings);
    mode.MappingList = std::move(tables.MappingList);
    mode.Mapping = std::move(tables.Mapping);
    mode.DefaultMapping = std::move(tables.DefaultMapping);
    mode.Vid = MakerVendorId;
    mode.Pid = Pid;
    mode.XInputPid = XInputPid;
    // The fallback serves only the callback: RowanLite's 0x1401 is forced to update below the
    // model's 6.4.5, yet its mode.MinimumVersion, set above, stays empty.
    mode.GetFirmware =
        packages.CallbackFor(Package, std::string(MinimumVersion.empty() ? model.MinimumVersion : MinimumVersion));
    return mode;
}

}  // namespace Dravin::Devices::Catalogue
