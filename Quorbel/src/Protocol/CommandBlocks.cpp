/*
 * Turns protocol requests into scrambled fixed-size blocks and turns received blocks back into
 * checked fields. A builder writes the plain payload first, then the header with its two CRCs, and
 * scrambles the whole block last. The receiving side undoes this on a copy, so the caller's block
 * stays scrambled. Both directions take the keystream seed from the shared protocol state. A
 * connect command puts that seed back to the tool id, and its accepted reply replaces it, so
 * blocks built before that moment no longer validate after it.
 */
#include "Protocol/CommandBlocks.h"

#include "Basic/ErasedText.h"
#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"
#include "quorbel.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace Quorbel::Protocol {

namespace L = BlockLayout;

namespace {

// The length must already be known to fit the block, as subspan does not check it. isValidPacket
// tests it first; finishCommand relies on its builder.
std::span<const std::uint8_t> payloadOf(std::span<const std::uint8_t> block, std::size_t length) {
    return block.subspan(L::PayloadOffset, length);
}

// Copies a text field and clears what follows it in the buffer; trailing 0xFF bytes of the
// copied part become 0, but never its first byte.
void copyText(std::span<const std::uint8_t> field, std::span<char> out) {
    std::fill(out.begin(), out.end(), '\0');
    // A 4-byte field in a 5-byte buffer leaves the fifth byte zero as a terminator. A buffer no
    // longer than the field can end up full, without one.
    std::size_t copied = std::min(field.size(), out.size());
    std::copy_n(field.begin(), copied, out.begin());
    Basic::clearErasedTail(out.first(copied));
}

}  // namespace

CommandBlocks::CommandBlocks(ProtocolState& state, Platform::PlatformServices& platform)
    : state_(state), platform_(platform) {}

// Expects an unscrambled block and leaves it so. The payload CRC comes from the caller, so the
// payload must not change after that CRC is taken.
void CommandBlocks::fillPacketHeader(Block& block, std::uint16_t payloadLength, std::uint16_t payloadCrc) {
    std::uint64_t fileTime = platform_.systemTimeAsFileTime();
    L::Version::write(block, L::CurrentVersion);
    L::PayloadLength::write(block, payloadLength);
    L::PayloadCrc::write(block, payloadCrc);
    std::copy(L::MagicValue.begin(), L::MagicValue.end(), L::Magic::in(block).begin());
    // The division drops the remainder, so two commands built within one stamp unit carry the same
    // stamp. The cast keeps the low 32 bits.
    L::Stamp::write(block, static_cast<std::uint32_t>((fileTime - L::StampEpoch) / L::FileTimeTicksPerStamp));
    // Comes after the other header fields because the CRC is taken over bytes already in the
    // block.
    L::HeaderCrc::write(block, Checksums::crc16(L::HeaderCrcCovered::in(block)));

    char line[32];
    // At most 13 characters of prefix, 8 hex digits and the newline, 22 in all, so the text is
    // never cut and the returned length is the number of characters in the buffer.
    int length = std::snprintf(line, sizeof line, "random_key:0x%x\n", static_cast<unsigned>(fileTime & 0xFFFFFFFFu));
    platform_.consoleWrite(std::string_view(line, static_cast<std::size_t>(length)));
}

void CommandBlocks::scrambleBlock(Block& block) const { Checksums::scrambleWithSeed(state_.sessionSeed, block); }

// Applies the same keystream operation as scrambleBlock: running it twice with one seed gives the
// plain bytes back. The result is only meaningful while the seed is the one the block was
// scrambled with.
std::optional<std::vector<std::uint8_t>> CommandBlocks::descrambleCopy(std::span<const std::uint8_t> block) const {
    if (block.size() < L::Size) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> copy;
    try {
        copy.assign(block.begin(), block.end());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (std::size_t offset = 0; offset < copy.size(); offset += L::Size) {
        // The keystream starts again from the seed for every piece, as each block was scrambled on
        // its own. With 1100 bytes the pieces are 512, 512 and 76.
        std::size_t piece = std::min(L::Size, copy.size() - offset);
        Checksums::scrambleWithSeed(state_.sessionSeed, std::span<std::uint8_t>(copy).subspan(offset, piece));
    }
    return copy;
}

// Also false when no memory is left for the copy, so a false result does not prove that the block
// is damaged.
bool CommandBlocks::isValidPacket(std::span<const std::uint8_t> block) const {
    auto copy = descrambleCopy(block);
    if (!copy) {
        return false;
    }
    std::span<const std::uint8_t> plain(*copy);
    auto magic = L::Magic::in(plain);
    if (!std::equal(magic.begin(), magic.end(), L::MagicValue.begin())) {
        return false;
    }
    // The header CRC is tested before the payload length is used, so a damaged length is normally
    // caught here rather than by the range test.
    if (L::HeaderCrc::read(plain) != Checksums::crc16(L::HeaderCrcCovered::in(plain)) ||
        L::Version::read(plain) != L::CurrentVersion) {
        return false;
    }
    std::size_t payloadLength = L::PayloadLength::read(plain);
    // The sum is formed in std::size_t, so a large 16-bit length cannot wrap. This test has to
    // precede payloadOf.
    if (L::PayloadOffset + payloadLength > plain.size()) {
        return false;
    }
    return L::PayloadCrc::read(plain) == Checksums::crc16(payloadOf(plain, payloadLength));
}

// Both blocks are descrambled with the current seed, so a command built under an earlier seed
// stops matching even the reply meant for it.
bool CommandBlocks::answers(const Block& command, const Block& reply) const {
    if (!isValidPacket(command) || !isValidPacket(reply)) {
        return false;
    }
    auto plainCommand = descrambleCopy(command);
    auto plainReply = descrambleCopy(reply);
    // A failed copy counts as no answer.
    return plainCommand && plainReply && L::Stamp::read(*plainCommand) == L::Stamp::read(*plainReply);
}

// The last step of every builder. The payload CRC is taken over plain bytes, so scrambling must
// come after it, and no field can be written to the block afterwards.
void CommandBlocks::finishCommand(Block& block, std::uint16_t payloadLength) {
    fillPacketHeader(block, payloadLength, Checksums::crc16(payloadOf(block, payloadLength)));
    scrambleBlock(block);
}

void CommandBlocks::buildSimpleCommand(Block& block, std::uint8_t command) {
    // Bytes that no field sets go out as zero instead of leftovers from an earlier use of the
    // block.
    block.fill(0);
    L::Command::write(block, command);
    finishCommand(block, L::CommandPayloadLength);
}

void CommandBlocks::buildConnectCommand(Block& block) {
    block.fill(0);
    L::Command::write(block, L::Connect);
    L::ConnectCommand::SdkId::write(block, state_.sdkId);
    // Drawn again at each build and kept in the state, because parseConnectReply needs the same
    // bytes to derive the session seed. A retry therefore replaces the value of the previous try.
    platform_.randomBytes(state_.hostRandom);
    std::copy(state_.hostRandom.begin(), state_.hostRandom.end(), L::ConnectCommand::HostRandom::in(block).begin());
    // Must precede finishCommand, which scrambles with this seed. If no reply is accepted, the
    // seed stays at the tool id.
    state_.sessionSeed = state_.toolId;
    finishCommand(block, L::CommandPayloadLength);
}

void CommandBlocks::buildResetCommand(Block& block) { buildSimpleCommand(block, L::Reset); }

void CommandBlocks::buildResultCommand(Block& block) { buildSimpleCommand(block, L::UpgradeResult); }

void CommandBlocks::buildReadCrcCommand(std::uint32_t address, std::uint32_t length, Block& block) {
    block.fill(0);
    L::Command::write(block, L::ReadCrc);
    L::ReadCrcCommand::Address::write(block, address);
    L::ReadCrcCommand::Length::write(block, length);
    finishCommand(block, L::CommandPayloadLength);
}

void CommandBlocks::buildDeviceInfoCommand(Block& block, std::uint16_t firmwareKey) {
    block.fill(0);
    L::Command::write(block, L::DeviceInfo);
    L::DeviceInfoCommand::FirmwareKey::write(block, firmwareKey);
    finishCommand(block, L::CommandPayloadLength);
}

int CommandBlocks::buildWriteCommand(std::uint32_t address, std::span<const std::uint8_t> data, Block& block) {
    // The order of the two tests decides the result: with 512-byte blocks, 473 bytes or more give
    // TooLong, while 257 to 472 bytes give Unusable. The block is left untouched in both cases.
    if (data.size() + 40 > L::Size) {
        return TooLong;
    }
    if (data.size() > L::WriteCommand::MaxData) {
        return Unusable;
    }
    block.fill(0);
    L::Command::write(block, L::Write);
    L::WriteCommand::Address::write(block, address);
    // This CRC covers the data alone; the header's payload CRC is computed separately in
    // finishCommand.
    L::WriteCommand::DataCrc::write(block, Checksums::crc16(data));
    L::WriteCommand::DataLength::write(block, static_cast<std::uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), block.begin() + L::WriteCommand::DataOffset);
    // Unlike the other commands, the payload grows with the data: 256 data bytes make it
    // CommandPayloadLength + 256.
    finishCommand(block, static_cast<std::uint16_t>(L::CommandPayloadLength + data.size()));
    return QB_ERROR_SUCCESS;
}

void CommandBlocks::buildEraseCommand(std::uint32_t address, Block& block, std::uint32_t unitBytes) {
    // Any size other than 256 and 65536 is encoded as the 4096 unit, without an error.
    std::uint8_t unit = L::EraseCommand::Unit4096;
    if (unitBytes == 256) {
        unit = L::EraseCommand::Unit256;
    } else if (unitBytes == 65536) {
        unit = L::EraseCommand::Unit65536;
    }
    block.fill(0);
    L::Command::write(block, L::Erase);
    L::EraseCommand::Address::write(block, address);
    L::EraseCommand::Unit::write(block, unit);
    finishCommand(block, L::CommandPayloadLength);
}

void CommandBlocks::buildWindowCommand(std::uint32_t start, std::uint32_t end, Block& block) {
    block.fill(0);
    L::Command::write(block, L::FlashWindow);
    L::WindowCommand::Start::write(block, start);
    L::WindowCommand::End::write(block, end);
    finishCommand(block, L::CommandPayloadLength);
}

// Has to run while the seed is still the one the connect command was built with. Every failure
// leaves the seed as it was.
int CommandBlocks::parseConnectReply(const Block& block) {
    if (!isValidPacket(block)) {
        return Unusable;
    }
    auto plain = descrambleCopy(block);
    if (!plain) {
        return NoMemory;
    }
    if (L::ReplyType::read(*plain) != L::ConnectReply::Type) {
        return Unusable;
    }
    if (L::ConnectReply::SdkId::read(*plain) != state_.sdkId) {
        return QB_ERROR_SDK_MISMATCH;
    }
    // Both sides' random bytes enter the seed: CRCs of 0x1234 and 0x00FF would give 0x12CB. From
    // here on blocks are built and checked with the new value.
    state_.sessionSeed = static_cast<std::uint16_t>(Checksums::crc16(state_.hostRandom) ^
                                                    Checksums::crc16(L::ConnectReply::DeviceRandom::in(*plain)));
    return QB_ERROR_SUCCESS;
}

// On 87 or 122 neither the status nor the buffers are written.
int CommandBlocks::parseDeviceInfoReply(std::span<const std::uint8_t> block, std::uint32_t& status, std::span<char> pid,
                                        std::span<char> vid) const {
    if (!isValidPacket(block)) {
        return Unusable;
    }
    auto plain = descrambleCopy(block);
    if (!plain) {
        return NoMemory;
    }
    if (L::ReplyType::read(*plain) != L::DeviceInfoReply::Type) {
        return Unusable;
    }
    status = L::DeviceInfoReply::Status::read(*plain);
    // A refusal by the device is still a parsed reply, so the caller must look at the status as
    // well as the result.
    if (status != 0) {
        std::fill(pid.begin(), pid.end(), '\0');
        std::fill(vid.begin(), vid.end(), '\0');
        return QB_ERROR_SUCCESS;
    }
    copyText(L::DeviceInfoReply::Vid::in(*plain), vid);
    copyText(L::DeviceInfoReply::Pid::in(*plain), pid);
    return QB_ERROR_SUCCESS;
}

}  // namespace Quorbel::Protocol
