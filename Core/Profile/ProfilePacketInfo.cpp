/*
 * Converts between the fields of a protocol message and its bytes, in both directions. The sending
 * constructor fills the fields and has GetBytes lay out the raw packet; the receiving one checks
 * the size, decodes the header, clips the data and keeps the original bytes as the raw packet.
 */
#include "Core/Profile/ProfilePacketInfo.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <algorithm>

namespace Dravin::Profile::Templates::Spruce {

namespace {

std::uint8_t lowByte(std::int32_t value) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF); }

}  // namespace

// Members are initialised in declaration order, so ExtraData already holds the moved data when
// GetBytes reads it for rawPacket_, which must stay declared after it. Offset 300 is split into 1
// and 44.
ProfilePacketInfo::ProfilePacketInfo(CommandType command, ProfileNumber profile, std::int32_t offset,
                                     std::int32_t length, std::vector<std::uint8_t> data)
    : CommandId(command),
      OffsetH(offset / 256),
      OffsetL(offset % 256),
      PacketLength(length),
      ExtraData(std::move(data)),
      rawPacket_(GetBytes(command, profile, offset, length, ExtraData)) {}

ProfilePacketInfo::ProfilePacketInfo(std::vector<std::uint8_t> bytes) : CommandId(CommandType::Unknow) {
    if (bytes.size() != Platform::Accessory::D4XDevice::MessageLength) {
        throw Architecture::Basic::ArgumentException("byte array length must be 60", "bytes");
    }
    CommandId = GetCommandType(bytes[0]);
    ProfileIndex = bytes[1];
    OffsetH = bytes[2];
    OffsetL = bytes[3];
    std::size_t dataStart = 5;
    if (CommandId == CommandType::ProfileChangeNotification) {
        PacketLength = bytes[4] * 256 + bytes[5];
        dataStart = 6;
    } else {
        PacketLength = bytes[4];
    }
    if (PacketLength > 0) {
        // At most 55 bytes fit after the usual five-byte header, and 54 after the six-byte one of
        // a ProfileChangeNotification. PacketLength is not reduced to match.
        const std::size_t carried = std::min(static_cast<std::size_t>(PacketLength), bytes.size() - dataStart);
        ExtraData.assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart),
                         bytes.begin() + static_cast<std::ptrdiff_t>(dataStart + carried));
    }
    // Moved last, since every field above is read from `bytes`.
    rawPacket_ = std::move(bytes);
}

std::vector<std::uint8_t> ProfilePacketInfo::GetBytes(CommandType command, ProfileNumber profile, std::int32_t offset,
                                                      std::int32_t length, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> packet;
    packet.reserve(5 + data.size());
    for (const std::int32_t header :
         {static_cast<std::int32_t>(command), static_cast<std::int32_t>(profile), offset / 256, offset % 256, length}) {
        // Only the low 8 bits go out, so a length of 300 would be sent as 44.
        packet.push_back(lowByte(header));
    }
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

CommandType ProfilePacketInfo::GetCommandType(std::uint8_t command) noexcept {
    return static_cast<CommandType>(command);
}

}  // namespace Dravin::Profile::Templates::Spruce
