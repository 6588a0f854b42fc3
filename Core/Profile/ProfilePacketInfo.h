#pragma once

#include "Core/Profile/CommandType.h"
#include "Core/Profile/ProfileNumber.h"
#include "Platform/Accessory/D4XDevice.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Dravin::Profile::Templates::Spruce {

// One message of the profile protocol: built to be sent, or decoded from the 60 bytes a
// controller sent.
//
// Outgoing: [command][profile][offset high][offset low][length] then the data, each of
// the first five the low 8 bits of its value; never padded here.
// Incoming: the same first four bytes; the length is byte 4, or bytes 4 and 5 high byte
// first for a ProfileChangeNotification, and the carried data follows it, clipped to the
// message's end.
class ProfilePacketInfo {
public:
    // For sending: OffsetH and OffsetL are the truncating quotient and remainder of offset by 256.
    ProfilePacketInfo(CommandType command, ProfileNumber profile, std::int32_t offset, std::int32_t length,
                      std::vector<std::uint8_t> data);

    // For a received message; fails with ArgumentException "byte array length must be 60"
    // unless the message is exactly 60 bytes.
    explicit ProfilePacketInfo(std::vector<std::uint8_t> bytes);

    CommandType CommandId;
    std::int32_t OffsetH = 0;
    std::int32_t OffsetL = 0;
    // The declared length, kept as sent even when the message could carry fewer bytes.
    std::int32_t PacketLength = 0;
    // Set on a received packet only.
    std::int32_t ProfileIndex = 0;
    std::vector<std::uint8_t> ExtraData;

    std::int32_t Offset() const noexcept { return OffsetH * 256 + OffsetL; }
    // One past the chunk's last byte in the profile image.
    std::int32_t LastByteIndexOfProfile() const noexcept { return Offset() + PacketLength; }

    const std::vector<std::uint8_t>& GetRawPacket() const noexcept { return rawPacket_; }

    static std::vector<std::uint8_t> GetBytes(CommandType command, ProfileNumber profile, std::int32_t offset,
                                              std::int32_t length, std::span<const std::uint8_t> data);
    // The command a byte carries: the member of that value, or that number when none has it.
    static CommandType GetCommandType(std::uint8_t command) noexcept;

private:
    std::vector<std::uint8_t> rawPacket_;
};

}  // namespace Dravin::Profile::Templates::Spruce
