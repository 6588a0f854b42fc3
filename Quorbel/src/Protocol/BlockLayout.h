#pragma once

#include "Basic/ByteField.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quorbel::Protocol {

// The 512-byte command block of the upgrade protocol, in both directions: a 16-byte header,
// then the command code (or, in a reply, the reply type) and its fields. Every byte that no
// field names is 0.
namespace BlockLayout {

inline constexpr std::size_t Size = 512;
using Block = std::array<std::uint8_t, Size>;

using Magic = Basic::Bytes<0, 4>;
inline constexpr std::array<std::uint8_t, 4> MagicValue{'W', 'B', 'U', 'D'};
using HeaderCrc = Basic::Field<std::uint16_t, 4>;
using HeaderCrcCovered = Basic::Bytes<6, 10>;  // bytes 6 to 15
using Version = Basic::Field<std::uint16_t, 6>;
inline constexpr std::uint16_t CurrentVersion = 1;
using PayloadCrc = Basic::Field<std::uint16_t, 8>;
using PayloadLength = Basic::Field<std::uint16_t, 10>;
// 100-microsecond intervals since the file time StampEpoch, truncated to 32 bits; the
// controller echoes it, so it identifies the transaction.
using Stamp = Basic::Field<std::uint32_t, 12>;
inline constexpr std::uint64_t StampEpoch = 0x01D616B36CAFE657ULL;
inline constexpr std::uint64_t FileTimeTicksPerStamp = 1000;

inline constexpr std::size_t PayloadOffset = 16;
inline constexpr std::uint16_t CommandPayloadLength = 24;

using Command = Basic::Field<std::uint8_t, 16>;
using ReplyType = Basic::Field<std::uint32_t, 16>;

enum CommandCode : std::uint8_t {
    Connect = 0xC0,
    DeviceInfo = 0xC1,
    UpgradeResult = 0xC2,
    Erase = 0xC3,
    Write = 0xC4,
    ReadCrc = 0xC5,
    Reset = 0xCA,
    FlashWindow = 0xCB,
};

namespace ConnectCommand {
using SdkId = Basic::Field<std::uint32_t, 20>;
using HostRandom = Basic::Bytes<24, 16>;
}  // namespace ConnectCommand

namespace ConnectReply {
inline constexpr std::uint32_t Type = 1;
using SdkId = Basic::Field<std::uint32_t, 24>;
using DeviceRandom = Basic::Bytes<28, 16>;
}  // namespace ConnectReply

namespace ReadCrcCommand {
using Address = Basic::Field<std::uint32_t, 20>;
using Length = Basic::Field<std::uint32_t, 24>;
}  // namespace ReadCrcCommand

namespace CrcReply {
using Status = Basic::Field<std::uint32_t, 20>;
using Crc = Basic::Field<std::uint16_t, 24>;
}  // namespace CrcReply

namespace DeviceInfoCommand {
using FirmwareKey = Basic::Field<std::uint16_t, 20>;
}  // namespace DeviceInfoCommand

namespace DeviceInfoReply {
inline constexpr std::uint32_t Type = 2;
using Status = Basic::Field<std::uint32_t, 20>;
// The controller's flash header as stored (scrambled with the header seed); its bytes 4 to 7
// are the VID text and 16 to 31 the PID text.
using FlashHeader = Basic::Bytes<24, 32>;
using Vid = Basic::Bytes<28, 4>;
using Pid = Basic::Bytes<40, 16>;
// Seven 32-byte directory entries, each scrambled on its own with the header seed.
using Directory = Basic::Bytes<56, 224>;
inline constexpr std::size_t DirectoryEntrySize = 32;
using DirectoryMode = Basic::Field<std::uint8_t, 282>;
using AddressMode = Basic::Field<std::uint8_t, 283>;
}  // namespace DeviceInfoReply

namespace WriteCommand {
using Address = Basic::Field<std::uint32_t, 20>;
using DataCrc = Basic::Field<std::uint16_t, 26>;
using DataLength = Basic::Field<std::uint32_t, 28>;
inline constexpr std::size_t DataOffset = 32;
inline constexpr std::size_t MaxData = 256;
}  // namespace WriteCommand

namespace EraseCommand {
using Address = Basic::Field<std::uint32_t, 20>;
using Unit = Basic::Field<std::uint8_t, 24>;
inline constexpr std::uint8_t Unit256 = 1;
inline constexpr std::uint8_t Unit4096 = 2;
inline constexpr std::uint8_t Unit65536 = 3;
}  // namespace EraseCommand

namespace WindowCommand {
using Start = Basic::Field<std::uint32_t, 20>;
using End = Basic::Field<std::uint32_t, 24>;
}  // namespace WindowCommand

namespace ResultReply {
using Status = Basic::Field<std::uint32_t, 20>;
using TextCrc = Basic::Field<std::uint16_t, 24>;
using TextLength = Basic::Field<std::uint16_t, 26>;
inline constexpr std::size_t TextOffset = 28;
inline constexpr std::size_t MaxText = Size - TextOffset;
}  // namespace ResultReply

}  // namespace BlockLayout

}  // namespace Quorbel::Protocol
