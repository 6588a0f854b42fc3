#include "KeyMaterialSource.h"

#include "Checksums/Crc.h"
#include "Checksums/FirmwareKey.h"
#include "Checksums/Keystream.h"

#include <span>

namespace Dravin::Tools::PackageBuilder::KeyMaterialSource {

KeyMaterial fromText(std::string_view text) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    KeyMaterial material{};
    // A keystream seeded by the text's CRC: different texts give unrelated material.
    Quorbel::Checksums::scrambleWithSeed(static_cast<std::uint16_t>(Quorbel::Checksums::crc16(bytes) | 1), material);
    return material;
}

std::uint16_t firmwareKeyOf(const PackageIdentity& identity) {
    return identity.keyMaterial ? Quorbel::Checksums::deriveFirmwareKey(*identity.keyMaterial) : 0;
}

}  // namespace Dravin::Tools::PackageBuilder::KeyMaterialSource
