#pragma once

#include "Platform/PlatformServices.h"
#include "Protocol/BlockLayout.h"
#include "Protocol/ProtocolState.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Quorbel::Protocol {

// Building, scrambling, validating and decoding command blocks under the protocol state's
// current seed.
class CommandBlocks {
public:
    using Block = BlockLayout::Block;

    // Results of the write builder and of reply decoding that reach the caller as they are.
    static constexpr int Unusable = 87;
    static constexpr int TooLong = 111;
    static constexpr int NoMemory = 122;

    CommandBlocks(ProtocolState& state, Platform::PlatformServices& platform);

    // Writes the header of a block whose payload is in place, with a stamp from the clock.
    void fillPacketHeader(Block& block, std::uint16_t payloadLength, std::uint16_t payloadCrc);
    void scrambleBlock(Block& block) const;
    // A copy descrambled in 512-byte pieces; none when `block` is shorter than 512 bytes or
    // memory is short.
    std::optional<std::vector<std::uint8_t>> descrambleCopy(std::span<const std::uint8_t> block) const;
    bool isValidPacket(std::span<const std::uint8_t> block) const;
    // A reply answers a command when both are valid and carry the same stamp.
    bool answers(const Block& command, const Block& reply) const;

    // Each builder clears the block, fills it and scrambles it.
    void buildConnectCommand(Block& block);
    void buildResetCommand(Block& block);
    void buildReadCrcCommand(std::uint32_t address, std::uint32_t length, Block& block);
    void buildDeviceInfoCommand(Block& block, std::uint16_t firmwareKey);
    // 0; 111 when the data does not fit a block; 87 when it exceeds 256 bytes.
    int buildWriteCommand(std::uint32_t address, std::span<const std::uint8_t> data, Block& block);
    void buildEraseCommand(std::uint32_t address, Block& block, std::uint32_t unitBytes);
    void buildResultCommand(Block& block);
    void buildWindowCommand(std::uint32_t start, std::uint32_t end, Block& block);

    // 0 with the session seed derived; 87 (not a connect reply), -2 (another SDK id), 122.
    int parseConnectReply(const Block& block);
    // 0 (also for a non-zero status, with both buffers zeroed), 87 or 122. The texts are
    // copied up to their field sizes (VID 4, PID 16 bytes); the rest of a buffer is zeroed.
    int parseDeviceInfoReply(std::span<const std::uint8_t> block, std::uint32_t& status, std::span<char> pid,
                             std::span<char> vid) const;

private:
    void buildSimpleCommand(Block& block, std::uint8_t command);
    void finishCommand(Block& block, std::uint16_t payloadLength);

    ProtocolState& state_;
    Platform::PlatformServices& platform_;
};

}  // namespace Quorbel::Protocol
