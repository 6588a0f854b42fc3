#pragma once

#include <cstdint>

namespace Dravin::Devices::Catalogue {

// The maker's USB vendor id: every mode of the catalogue and every entry of the built-in
// list of unsupported controllers carries it.
inline constexpr std::int32_t MakerVendorId = 0x3A7F;

}  // namespace Dravin::Devices::Catalogue
