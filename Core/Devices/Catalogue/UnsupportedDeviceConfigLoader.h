#pragma once

#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Devices::Catalogue {

// The built-in list of controllers that are recognised but not supported.
class UnsupportedDeviceConfigLoader {
public:
    static constexpr std::string_view ResourceName =
        "Orv.Velmora.Dravin2_0.Core.Devices.Unsupported.unsupported_devices.json";

    // One wired mode per listed product id, in list order. Throws InvalidOperationException with the
    // list's fault ("Unsupported device name cannot be empty", ...).
    static std::vector<Models::ModeConfig> LoadModes();
    // The same from a given text (the built-in list is one such text).
    static std::vector<Models::ModeConfig> LoadModes(std::string_view json);

    // "0x1F" (any letter case) as hexadecimal, otherwise decimal, blanks around allowed;
    // throws InvalidOperationException "Invalid unsupported device <field>: <text>" for anything
    // else or a value outside 0..65535.
    static std::int32_t ParseHardwareId(std::string_view value, std::string_view fieldName);
};

}  // namespace Dravin::Devices::Catalogue
