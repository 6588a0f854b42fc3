/*
 * Builds the byte messages that read, write and rumble a controller. A save checks the image
 * length, asks the cache for the changed range and hands that range to the write builder. Reads
 * and writes are both cut into steps of at most 55 bytes. Slot lengths and packet building go
 * through virtual calls, so an override in a derived template also changes whole-slot reads,
 * completion checks and saves. Nothing is remembered here; what a save compares against lives in
 * the cache passed in.
 */
#include "Core/Profile/Templates/Spruce/Commander.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Rounding.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"
#include "Platform/Accessory/D4XDevice.h"

#include <fmt/format.h>

#include <algorithm>

namespace Dravin::Profile::Templates::Spruce {

namespace {

// Offsets wrap like the 32-bit integers they are; the packet keeps their low 16 bits.
std::int32_t wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// Saturates instead of wrapping: 300 becomes 255 and -5 becomes 0, where a bare cast would give 44
// and 251.
std::uint8_t clampToByte(std::int64_t value) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
}

}  // namespace

std::vector<Commander::Bytes> Commander::GetReadProfileCommand(ProfileNumber profile) const {
    return GetReadProfileCommand(profile, 0, GetProfilePacketLength(profile) - 1, CommandType::ReadProfile);
}

std::vector<Commander::Bytes> Commander::GetReadProfileCommand(ProfileNumber profile, std::int32_t start,
                                                               std::int32_t end, CommandType command) const {
    // Counted in 64 bits because end - start + 1 can overflow 32 bits. An end below start gives
    // zero or less, so the loop does not run.
    const std::int64_t total = std::int64_t{end} - start + 1;
    std::vector<Bytes> requests;
    for (std::int64_t done = 0; done < total; done += SinglePacketLength) {
        // A 480-byte slot gives eight requests of 55 bytes and a ninth of 40 bytes at offset 440.
        const auto length = static_cast<std::int32_t>(std::min<std::int64_t>(SinglePacketLength, total - done));
        requests.push_back(ProfilePacketInfo::GetBytes(command, profile, wrap(start + done), length, {}));
    }
    return requests;
}

std::vector<Commander::Bytes> Commander::GetWriteProfileCommand(ProfileNumber profile,
                                                                std::span<const std::uint8_t> data,
                                                                std::int32_t offset) const {
    std::vector<Bytes> packets;
    for (std::size_t done = 0; done < data.size(); done += SinglePacketLength) {
        const auto chunk = data.subspan(done, std::min<std::size_t>(SinglePacketLength, data.size() - done));
        Bytes packet = ProfilePacketInfo::GetBytes(CommandType::WriteProfile, profile,
                                                   wrap(std::int64_t{offset} + static_cast<std::int64_t>(done)),
                                                   static_cast<std::int32_t>(chunk.size()), chunk);
        // Zero-fills up to the fixed message length, so a short last chunk still goes out as a
        // full-size message; the chunk size passed above tells how many bytes count.
        packet.resize(Platform::Accessory::D4XDevice::MessageLength, 0);
        packets.push_back(std::move(packet));
    }
    return packets;
}

std::int32_t Commander::GetProfilePacketLength(ProfileNumber profile) const {
    return SlotLength(profile, BasicProfileInfo::GetPacketLength(), RgbProfileInfo::GetPacketLength());
}

std::int32_t Commander::SlotLength(ProfileNumber profile, std::int32_t basic, std::int32_t light) noexcept {
    switch (profile) {
    case ProfileNumber::Profile1:
    case ProfileNumber::Profile2:
    case ProfileNumber::Profile3:
    case ProfileNumber::Profile4:
    case ProfileNumber::ProfileShift:
        return basic;
    case ProfileNumber::ProfileLight:
        return light;
    default:
        // A length of 1 keeps a whole-slot read of any other slot down to one request for one
        // byte.
        return 1;
    }
}

bool Commander::IsProfileReadComplete(const ProfilePacketInfo& packet) const {
    // The match is exact: in a 480-byte slot, offset 440 plus 40 bytes is complete, while 385 plus
    // 55 is not.
    return std::int64_t{packet.Offset()} + packet.PacketLength ==
           GetProfilePacketLength(static_cast<ProfileNumber>(packet.ProfileIndex));
}

Commander::Bytes Commander::GetVibrationCommand(MotorType type, std::int32_t left, std::int32_t right,
                                                std::int32_t duration) const {
    using Architecture::Basic::Rounding;
    // Bytes 0, 7 and 8 stay 0, as do the strengths of a motor pair that the type does not select.
    Bytes command(9, 0);
    command[1] = 0x0F;
    if (type == MotorType::All || type == MotorType::Impulse) {
        // Scaling comes before the clamp, so a strength of 400 becomes 320 and then 255.
        command[2] = clampToByte(Rounding::ToInt32(left * 0.8));
        command[3] = clampToByte(Rounding::ToInt32(right * 0.8));
    }
    if (type == MotorType::All || type == MotorType::Vibartion) {
        command[4] = clampToByte(left);
        command[5] = clampToByte(right);
    }
    // Integer division drops the remainder: 259 ms is sent as 25, and anything under 10 ms as 0.
    command[6] = clampToByte(duration / 10);
    return command;
}

std::vector<Commander::Bytes> Commander::GetSaveProfileCommand(ProfileNumber profile,
                                                               std::span<const std::uint8_t> image,
                                                               ProfileCacheService& cache) const {
    // The cache already holds the new image when this returns, so saving the same image again
    // yields no packets. The caller has to deliver the returned packets for controller and cache
    // to agree.
    const auto changed = GetSaveProfileChange(profile, image, cache);
    if (!changed) return {};
    return GetWriteProfileCommand(profile, changed->Bytes, changed->Offset);
}

std::optional<CompareInfo> Commander::GetSaveProfileChange(ProfileNumber profile, std::span<const std::uint8_t> image,
                                                           ProfileCacheService& cache) const {
    const std::int32_t expected = GetProfilePacketLength(profile);
    // Has to come before Compare, which changes the cache; a refused image leaves the cache as it
    // was.
    if (image.size() != static_cast<std::size_t>(expected)) {
        throw Architecture::Basic::ArgumentException(
            fmt::format("the {} image to save is {} bytes long, but the slot holds {}; nothing was written",
                        ToString(profile), image.size(), expected),
            "image");
    }
    return cache.Compare(profile, image, true);
}

}  // namespace Dravin::Profile::Templates::Spruce
