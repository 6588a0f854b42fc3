/*
 * Forwards key derivation to the checksum library; an identity without key material gets firmware
 * key 0 and no derivation is run.
 */
#include "KeyMaterialSource.h"

#include "Checksums/FirmwareKey.h"

namespace Dravin::Tools::PackageBuilder::KeyMaterialSource {

KeyMaterial fromText(std::string_view text) { return Quorbel::Checksums::keyMaterialFromText(text); }

std::uint16_t firmwareKeyOf(const PackageIdentity& identity) {
    return identity.keyMaterial ? Quorbel::Checksums::deriveFirmwareKey(*identity.keyMaterial) : 0;
}

}  // namespace Dravin::Tools::PackageBuilder::KeyMaterialSource
