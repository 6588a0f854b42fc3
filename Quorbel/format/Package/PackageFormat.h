#pragma once

#include "Basic/ByteField.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Quorbel::Package {

// The firmware package (.ufw) container: a 64-byte header, a directory of 80-byte entries from
// offset 64, and the entries' data. Headers, directory entries, image headers and file entries
// are scrambled, each on its own, with the keystream of the header seed. The loader, the
// package tool and the controller's flash information all read these declarations.
namespace PackageFormat {

// A file of this size or less cannot be a package.
inline constexpr std::size_t MaximumRefusedSize = 512;

namespace Header {
inline constexpr std::size_t Size = 64;
using Crc = Basic::Field<std::uint16_t, 0>;
using CrcCovered = Basic::Bytes<2, Size - 2>;
// CRC of the directory as stored (scrambled).
using DirectoryCrc = Basic::Field<std::uint16_t, 2>;
using TotalLength = Basic::Field<std::uint32_t, 4>;
using EntryCount = Basic::Field<std::uint16_t, 8>;
using FormatVersion = Basic::Field<std::uint16_t, 10>;
inline constexpr std::uint16_t MaxFormatVersion = 4;
}  // namespace Header

namespace DirectoryEntry {
inline constexpr std::size_t FirstOffset = Header::Size;
inline constexpr std::size_t Size = 80;
using Type = Basic::Field<std::uint8_t, 0>;
// CRC of the entry's data: of the copy after its address-keyed region is descrambled for the
// authentication record and the configuration, of the stored bytes for a flash image.
using DataCrc = Basic::Field<std::uint16_t, 4>;
using DataOffset = Basic::Field<std::uint32_t, 8>;
using DataLength = Basic::Field<std::uint32_t, 12>;
// Authentication record and configuration: how many bytes are copied from the data offset.
using CopyLength = Basic::Field<std::uint32_t, 16>;
// The address-keyed scrambled region within the copy; length 0: none.
using RegionStart = Basic::Field<std::uint32_t, 20>;
using RegionLength = Basic::Field<std::uint32_t, 24>;
using Name = Basic::Bytes<64, 8>;

inline constexpr std::uint8_t FlashImageType = 0x00;
inline constexpr std::uint8_t FirstNumberedImageType = 0x20;
inline constexpr std::uint8_t LastNumberedImageType = 0x24;
inline constexpr std::uint8_t AuthRecordType = 0xA1;
inline constexpr std::uint8_t ConfigurationType = 0x34;  // triple layout only
inline constexpr std::uint8_t TailBlockType = 0xFF;

constexpr bool isFlashImage(std::uint8_t type) {
    return type == FlashImageType || (type >= FirstNumberedImageType && type <= LastNumberedImageType);
}
}  // namespace DirectoryEntry

// The key block, not scrambled; its entry is named "tail.bin".
namespace TailBlock {
inline constexpr std::size_t Size = 64;
inline constexpr std::string_view EntryName = "tail.bin";
using KeyMaterial = Basic::Bytes<0, 32>;
using Crc = Basic::Field<std::uint16_t, 32>;
using Tag32 = Basic::Field<std::uint32_t, 34>;
using Tag16 = Basic::Field<std::uint16_t, 38>;
}  // namespace TailBlock

// The authentication record, after its address-keyed region is descrambled. It is scrambled
// once more with its own seed over all bytes except the seed itself.
namespace AuthRecord {
inline constexpr std::size_t Size = 144;
using Magic = Basic::Bytes<0, 8>;
inline constexpr std::string_view MagicValue = "QBDGAUTH";
using Crc = Basic::Field<std::uint16_t, 10>;
using CrcCovered = Basic::Bytes<12, Size - 12>;
using Seed = Basic::Field<std::uint16_t, 14>;
using StoredCrc32 = Basic::Field<std::uint32_t, 24>;
using StoredCrc16 = Basic::Field<std::uint16_t, 28>;
using Flags = Basic::Field<std::uint8_t, 30>;
inline constexpr std::uint8_t TripleLayoutFlag = 0x04;
}  // namespace AuthRecord

// The first 32 bytes of a flash image, and of the flash header a controller reports. The text
// fields are read as stored (scrambled), the rest after descrambling.
namespace ImageHeader {
inline constexpr std::size_t Size = 32;
using Crc = Basic::Field<std::uint16_t, 0>;
using CrcCovered = Basic::Bytes<2, Size - 2>;
using Vid = Basic::Bytes<4, 4>;
using Word = Basic::Field<std::uint32_t, 8>;
using Format = Basic::Field<std::uint8_t, 12>;
inline constexpr std::uint8_t FormatValue = 2;
// Page size in units of 256 bytes: 0x01 or 0x10.
using PageUnit = Basic::Field<std::uint8_t, 13>;
inline constexpr std::uint8_t SmallPages = 0x01;
inline constexpr std::uint8_t LargePages = 0x10;
using Pid = Basic::Bytes<16, 16>;
}  // namespace ImageHeader

// A file entry of a flash image (entry i at image offset 32 × (i + 1)), and a directory entry of
// the flash a controller reports.
namespace FileEntry {
inline constexpr std::size_t Size = 32;
using Crc = Basic::Field<std::uint16_t, 0>;
using CrcCovered = Basic::Bytes<2, Size - 2>;
// The kind of a directory head.
using Kind = Basic::Field<std::uint16_t, 2>;
using DataOffset = Basic::Field<std::uint32_t, 4>;
using DataLength = Basic::Field<std::uint32_t, 8>;
// For a directory head the same bytes hold its address: in a package, the split point of the
// image; on a controller, where the head lies in flash.
using HeadAddress = DataLength;
using Flags = Basic::Field<std::uint16_t, 12>;
inline constexpr std::uint16_t MayBeHeadFlag = 0x0001;
// Non-zero: the last file entry of the image.
using Last = Basic::Field<std::uint16_t, 14>;
using Name = Basic::Bytes<16, 16>;

inline constexpr std::string_view IsdConfigName = "isd_config.ini";
inline constexpr std::string_view AppDirHeadName = "app_dir_head";
inline constexpr std::string_view AppDirHead2Name = "app_dir_head2";

constexpr std::size_t offsetOf(std::size_t index) { return Size * (index + 1); }
}  // namespace FileEntry

// Kinds of directory heads.
namespace HeadKind {
inline constexpr std::uint16_t Plain = 0xFFFF;    // package flash mode 0
inline constexpr std::uint16_t Shifted = 0xFF00;  // package flash mode 16
inline constexpr std::uint16_t Offset = 0x00FF;   // package flash mode 1: 4096 bytes of 0xFF in front
inline constexpr std::uint16_t Triple = 0x0FFF;   // the triple layout's only kind
}  // namespace HeadKind

// The package's flash mode, from "isd_config.ini"; it selects the head kind of the image set.
namespace FlashMode {
inline constexpr std::uint32_t Plain = 0;
inline constexpr std::uint32_t Offset = 1;
inline constexpr std::uint32_t Shifted = 16;
// Flash mode 1 puts this many bytes of 0xFF in front of the head image.
inline constexpr std::size_t OffsetPrefixSize = 4096;
}  // namespace FlashMode

// "isd_config.ini": the binary 32-bit flash mode follows the last "EOFFSET" and one separator.
namespace IsdConfig {
inline constexpr std::string_view FlashModeKey = "EOFFSET";
inline constexpr std::size_t FlashModeValueOffset = FlashModeKey.size() + 1;
inline constexpr std::size_t FlashModeValueSize = 4;
}  // namespace IsdConfig

// The triple layout's configuration text: TRIPLE_UBOOT = YES in the section EX_BURN_OPTIONS.
namespace Configuration {
inline constexpr std::string_view Section = "EX_BURN_OPTIONS";
inline constexpr std::string_view TripleUbootKey = "TRIPLE_UBOOT";
inline constexpr std::string_view Enabled = "YES";
}  // namespace Configuration

}  // namespace PackageFormat

}  // namespace Quorbel::Package
