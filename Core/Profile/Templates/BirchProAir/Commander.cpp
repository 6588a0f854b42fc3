/*
 * Translates positions within a slot's image into positions within the controller's slot, then
 * leaves the building of the commands to the base template. Callers count light offsets from the
 * image's first byte. Completion is tested in the shifted coordinates, so a read and its final
 * chunk agree; other slots shift by 0 and take the same path.
 */
#include "Core/Profile/Templates/BirchProAir/Commander.h"

#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"

namespace Dravin::Profile::Templates::BirchProAir {

using Spruce::ProfileNumber;

namespace {

// Offsets wrap like the 32-bit integers they are.
std::int32_t wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

Commander::Commander() : lightOffset_(BirchProAirRgbProfileInfo::ProfileOffset) {}

// Returned in 64 bits so that adding it to an offset cannot overflow before wrap() narrows the
// sum.
std::int64_t Commander::shift(ProfileNumber profile) const noexcept {
    return profile == ProfileNumber::ProfileLight ? lightOffset_ : 0;
}

std::vector<Commander::Bytes> Commander::GetReadProfileCommand(ProfileNumber profile, std::int32_t start,
                                                               std::int32_t end, Spruce::CommandType command) const {
    // Both ends move together, so the length stays the same: light range 0 to 21 becomes 3755 to
    // 3776 at the default offset.
    return Spruce::Commander::GetReadProfileCommand(profile, wrap(start + shift(profile)), wrap(end + shift(profile)),
                                                    command);
}

std::vector<Commander::Bytes> Commander::GetWriteProfileCommand(ProfileNumber profile,
                                                                std::span<const std::uint8_t> data,
                                                                std::int32_t offset) const {
    return Spruce::Commander::GetWriteProfileCommand(profile, data, wrap(offset + shift(profile)));
}

std::int32_t Commander::GetProfilePacketLength(ProfileNumber profile) const {
    return SlotLength(profile, Spruce::BasicProfileInfo::GetPacketLength(),
                      BirchProAirRgbProfileInfo::GetPacketLength());
}

bool Commander::IsProfileReadComplete(const Spruce::ProfilePacketInfo& packet) const {
    const auto profile = static_cast<ProfileNumber>(packet.ProfileIndex);
    // The packet's offset is already a slot position, so the expected end is shifted too: 21 +
    // 3755 = 3776 for the light slot.
    return std::int64_t{packet.Offset()} + packet.PacketLength == GetProfilePacketLength(profile) + shift(profile);
}

}  // namespace Dravin::Profile::Templates::BirchProAir
