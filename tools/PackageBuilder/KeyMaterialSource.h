#pragma once

#include "PackageDescription.h"

#include <cstdint>
#include <string_view>

namespace Dravin::Tools::PackageBuilder {

// Key material and firmware keys of the packages the tool makes. Material is derived from a
// text (by convention the package's PID) by the format's own derivation, the one the
// simulated controllers take their keys from.
namespace KeyMaterialSource {

KeyMaterial fromText(std::string_view text);
// The firmware key a package of this identity carries: derived from its material, or 0.
std::uint16_t firmwareKeyOf(const PackageIdentity& identity);

}  // namespace KeyMaterialSource

}  // namespace Dravin::Tools::PackageBuilder
