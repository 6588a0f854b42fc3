/*
 * Reads the page size, the directory mode and the addresses of two directory heads out of a
 * controller's flash information reply. Both public decoders share one pass that checks and
 * descrambles the reply and collects the addresses as reported. They differ in what follows:
 * decode picks an address shift from the reply, while decodeTriple insists on the triple head kind
 * and uses a fixed shift. A reply that fails a check yields no value.
 */
#include "Engine/DeviceFlashInfo.h"

#include "Package/PackageFormat.h"
#include "Package/ScrambledPiece.h"

#include <cstring>
#include <string_view>

namespace Quorbel::Engine {

namespace {

namespace R = Protocol::BlockLayout::DeviceInfoReply;
namespace F = Package::PackageFormat;
namespace E = F::FileEntry;
namespace H = F::ImageHeader;

constexpr std::uint32_t HighHalfFlag = 0x80000000u;
constexpr std::uint32_t UpperArea = 0x10000;
constexpr std::uint32_t OffsetAreaShift = 0x1000;
constexpr std::uint8_t OffsetAddressMode = 1;
constexpr std::uint8_t ShiftedAddressMode = 16;

// Holds one reply's findings before any shift; the fields beside info serve only to choose the
// shift or to refuse the reply.
struct Decoded {
    DeviceFlashInfo info;
    std::uint8_t addressMode = 0;
    std::uint16_t headKind = 0;
    bool headFound = false;
};

std::optional<Decoded> decodeReply(const Protocol::CommandBlocks& blocks, const Protocol::BlockLayout::Block& reply,
                                   std::uint16_t headerSeed) {
    if (!blocks.isValidPacket(reply)) {
        return std::nullopt;
    }
    auto plain = blocks.descrambleCopy(reply);
    if (!plain) {
        return std::nullopt;
    }
    // The flash header carries a second scrambling under the header seed, so it is descrambled
    // again here, and its CRC must hold before the page size is read from it.
    auto header = Package::descrambledPiece<H::Size>(R::FlashHeader::in(*plain), headerSeed);
    if (!Package::crcHolds<H::Crc, H::CrcCovered>(header)) {
        return std::nullopt;
    }
    Decoded decoded;
    // A unit of 0x01 gives 256 bytes, 0x10 gives 4096.
    decoded.info.pageSize = std::uint32_t{H::PageUnit::read(header)} * 256;
    decoded.info.directoryMode = R::DirectoryMode::read(*plain);
    decoded.addressMode = R::AddressMode::read(*plain);

    auto directory = R::Directory::in(*plain);
    for (std::size_t offset = 0; offset < directory.size(); offset += R::DirectoryEntrySize) {
        // The keystream restarts at every entry, so each one is descrambled without regard to
        // those before it.
        auto entry =
            Package::descrambledPiece<E::Size>(std::span<const std::uint8_t>(directory).subspan(offset), headerSeed);
        auto field = E::Name::in(entry);
        // A name may fill all 16 bytes with no terminator, so the length search is bounded by the
        // field.
        std::string_view name(reinterpret_cast<const char*>(field.data()),
                              strnlen(reinterpret_cast<const char*>(field.data()), field.size()));
        if (name == E::AppDirHeadName) {
            decoded.info.appDirHeadAddress = E::HeadAddress::read(entry);
            decoded.headKind = E::Kind::read(entry);
            decoded.headFound = true;
        } else if (name == E::AppDirHead2Name) {
            decoded.info.appDirHead2Address = E::HeadAddress::read(entry);
        }
        // Address 0 counts as not yet found. Until both are non-zero the scan goes on, and a later
        // entry of the same name replaces the earlier one.
        if (decoded.info.appDirHeadAddress != 0 && decoded.info.appDirHead2Address != 0) {
            break;
        }
    }
    return decoded;
}

}  // namespace

std::optional<DeviceFlashInfo> DeviceFlashInfo::decode(const Protocol::CommandBlocks& blocks,
                                                       const Protocol::BlockLayout::Block& reply,
                                                       std::uint16_t headerSeed) {
    auto decoded = decodeReply(blocks, reply, headerSeed);
    if (!decoded) {
        return std::nullopt;
    }
    DeviceFlashInfo info = decoded->info;
    std::uint32_t shift = 0;
    // The top bit of the first head's address takes precedence over the address mode. Without it,
    // a head reported at 0x2000 ends up at 0x3000 in mode 1, at 0x12000 in mode 16 and unchanged
    // in other modes.
    if ((info.appDirHeadAddress & HighHalfFlag) != 0) {
        shift = UpperArea;
    } else if (decoded->addressMode == OffsetAddressMode) {
        shift = OffsetAreaShift;
    } else if (decoded->addressMode == ShiftedAddressMode) {
        shift = UpperArea;
    }
    info.appDirHeadAddress += shift;
    info.appDirHead2Address += shift;
    return info;
}

std::optional<DeviceFlashInfo> DeviceFlashInfo::decodeTriple(const Protocol::CommandBlocks& blocks,
                                                             const Protocol::BlockLayout::Block& reply,
                                                             std::uint16_t headerSeed) {
    auto decoded = decodeReply(blocks, reply, headerSeed);
    // A missing first head or one of another kind refuses the whole reply; the second head is not
    // checked.
    if (!decoded || !decoded->headFound || decoded->headKind != F::HeadKind::Triple) {
        return std::nullopt;
    }
    DeviceFlashInfo info = decoded->info;
    // The address mode plays no part in this layout: both heads move up by 0x10000.
    info.appDirHeadAddress += UpperArea;
    info.appDirHead2Address += UpperArea;
    return info;
}

}  // namespace Quorbel::Engine
