#pragma once

#include "Core/Models/ConnectionType.h"
#include "Core/Models/FirmwareInfo.h"
#include "Core/Models/ImageType.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::Devices {
class DeviceProxy;
}

namespace Dravin::Models {

// One connection mode or edition of a controller model in the catalogue. An absent text
// and an empty one mean the same to every reader, so both are empty here.
struct ModeConfig {
    // The package for a connected controller of this mode, or none; it refreshes the
    // package's update flags from the proxy's versions.
    using FirmwareCallback = std::function<std::shared_ptr<FirmwareInfo>(const Devices::DeviceProxy&)>;

    Models::ConnectionType ConnectionType = Models::ConnectionType::Wired;
    // Empty: the model's name is shown.
    std::string DeviceName;
    std::string ThemeFolder = "Default";
    ImageType CoverType = ImageType::Svg;
    std::string MinimumVersion;
    std::string CalibrationVersion;
    // The key names the page offers for mapping.
    std::vector<std::string> MappingList;
    // Key name to the label shown, in the order the page receives them.
    nlohmann::ordered_map<std::string, std::string> Mapping;
    // The factory targets of the model's extra keys.
    nlohmann::ordered_map<std::string, std::string> DefaultMapping;
    std::int32_t Vid = 0;
    std::int32_t Pid = 0;
    std::int32_t XInputPid = 0;
    FirmwareCallback GetFirmware;
};

}  // namespace Dravin::Models
