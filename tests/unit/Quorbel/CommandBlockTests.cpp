/*
 * Checks how command blocks are built and how replies are judged, byte by byte and without a link.
 * Builders return blocks already scrambled with the session seed, so a test descrambles a copy
 * before looking at offsets; replies go the other way, sealed as plain bytes and then scrambled.
 * The seed and the host's random bytes live in the core's protocol state, which the builders, the
 * parsers and the tests share. A connect command resets the seed to the tool ID, and an accepted
 * connect reply replaces it, so the seed has to be read at the right moment.
 */
#include "VirtualTime.h"

#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"
#include "Protocol/BlockLayout.h"
#include "QuorbelCore.h"
#include "Simulator/BootCode/BootBlock.h"
#include "quorbel_product.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using Quorbel::Testing::PlatformRecord;
using Quorbel::Testing::VirtualPlatform;
using Quorbel::Testing::VirtualTime;
namespace Sim = Dravin::Simulator::BootCode;
using Block = Quorbel::Protocol::BlockLayout::Block;

namespace {

std::uint32_t u32(const Block& b, std::size_t at) { return Sim::BootBlock::readU32(b, at); }
std::uint16_t u16(const Block& b, std::size_t at) { return Sim::BootBlock::readU16(b, at); }

// Scrambling twice with one seed restores the bytes, so the same call serves both directions, and
// the tests also use this helper to scramble a damaged block again. The block is taken by value,
// which leaves the caller's scrambled one intact.
Block descrambled(Block block, std::uint16_t seed) {
    Quorbel::Checksums::scrambleWithSeed(seed, block);
    return block;
}

class CommandBlockTest : public ::testing::Test {
protected:
    Quorbel::Protocol::CommandBlocks& blocks() { return core.blocks(); }
    Quorbel::Protocol::ProtocolState& state() { return core.protocolState(); }

    // The file time the last header was stamped with (each clock read moves time by 100 µs).
    std::uint64_t lastFileTime() const {
        // The factor 10 turns microseconds into file time units of 100 ns. This matches the last
        // header only while nothing has read the clock since that header was built.
        return VirtualPlatform::StartFileTime + static_cast<std::uint64_t>(time.now().count()) * 10;
    }

    // A reply as the controller encodes it, scrambled with `seed`.
    static Block reply(Block plain, std::uint16_t payloadLength, std::uint32_t stamp, std::uint16_t seed) {
        // Sealing comes first, because the header's CRCs cover the plain bytes; a seal over
        // scrambled bytes would not match once the receiver has descrambled them.
        Sim::BootBlock::seal(plain, payloadLength, stamp);
        Quorbel::Checksums::scrambleWithSeed(seed, plain);
        return plain;
    }

    // The platform inside the core works on time and record, so both are declared before core:
    // they are constructed earlier and destroyed later.
    VirtualTime time;
    PlatformRecord record;
    Quorbel::QuorbelCore core{std::make_unique<VirtualPlatform>(time, record)};
};

}  // namespace

TEST_F(CommandBlockTest, EachBuilderWritesItsCommandArgumentsAndHeader) {
    struct Field {
        std::size_t offset;
        std::size_t width;
        std::uint32_t value;
    };
    struct Case {
        const char* name;
        std::function<void(Block&)> build;
        std::uint8_t command;
        std::uint16_t payloadLength;
        std::vector<Field> fields;
    };
    // Ten equal bytes let the write case state the first four as one 32-bit value, 0x5A5A5A5A. Its
    // payload length is 24 plus the data length, here 34.
    std::vector<std::uint8_t> data(10, 0x5A);
    const std::vector<Case> cases = {
        {"connect", [&](Block& b) { blocks().buildConnectCommand(b); }, 0xC0, 24, {{20, 4, Quorbel::Product::SdkId}}},
        {"reset", [&](Block& b) { blocks().buildResetCommand(b); }, 0xCA, 24, {}},
        {"read CRC",
         [&](Block& b) { blocks().buildReadCrcCommand(0x12345, 0x800, b); },
         0xC5,
         24,
         {{20, 4, 0x12345}, {24, 4, 0x800}}},
        {"device information",
         [&](Block& b) { blocks().buildDeviceInfoCommand(b, 0xBEEF); },
         0xC1,
         24,
         {{20, 2, 0xBEEF}}},
        {"write",
         [&](Block& b) { ASSERT_EQ(blocks().buildWriteCommand(0x4000, data, b), 0); },
         0xC4,
         34,
         {{20, 4, 0x4000}, {26, 2, Quorbel::Checksums::crc16(data)}, {28, 4, 10}, {32, 4, 0x5A5A5A5A}}},
        {"erase",
         [&](Block& b) { blocks().buildEraseCommand(0x30000, b, 65536); },
         0xC3,
         24,
         {{20, 4, 0x30000}, {24, 1, 3}}},
        {"upgrade result", [&](Block& b) { blocks().buildResultCommand(b); }, 0xC2, 24, {}},
        {"flash window",
         [&](Block& b) { blocks().buildWindowCommand(0x10000, 0x18000, b); },
         0xCB,
         24,
         {{20, 4, 0x10000}, {24, 4, 0x18000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each header prints one random_key line, so the console is emptied to compare it with
        // this case's line alone.
        record.console.clear();
        Block block;
        // A filler other than zero shows whether the builder clears the bytes it does not use.
        block.fill(0xEE);
        c.build(block);
        // The seed is read after the build, since the connect builder changes it.
        Block plain = descrambled(block, state().sessionSeed);

        EXPECT_EQ(std::string(plain.begin(), plain.begin() + 4), "WBUD");
        // Two CRCs guard the block: the one at 4 covers header bytes 6 to 15, which include the
        // payload CRC at 8, and that one covers payloadLength bytes from 16 on.
        EXPECT_EQ(u16(plain, 4), Quorbel::Checksums::crc16(std::span<const std::uint8_t>(plain).subspan(6, 10)));
        EXPECT_EQ(u16(plain, 6), 1);
        EXPECT_EQ(u16(plain, 10), c.payloadLength);
        EXPECT_EQ(u16(plain, 8),
                  Quorbel::Checksums::crc16(std::span<const std::uint8_t>(plain).subspan(16, c.payloadLength)));
        // Dividing 100 ns units by 1000 gives a stamp that counts steps of 100 µs, cut to 32 bits.
        // The console line below shows the low 32 bits of the same file time, undivided.
        EXPECT_EQ(u32(plain, 12), static_cast<std::uint32_t>((lastFileTime() - 0x01D616B36CAFE657ULL) / 1000));
        char line[40];
        std::snprintf(line, sizeof line, "random_key:0x%x\n", static_cast<unsigned>(lastFileTime() & 0xFFFFFFFF));
        EXPECT_EQ(record.console, line);

        EXPECT_EQ(plain[16], c.command);
        EXPECT_EQ(plain[17], 0);
        Block expectedArguments{};
        for (const Field& f : c.fields) {
            for (std::size_t i = 0; i < f.width; ++i) {
                // Low byte first: 0x12345 at offset 20 is expected as 45 23 01 00.
                expectedArguments[f.offset + i] = static_cast<std::uint8_t>(f.value >> (8 * i));
            }
        }
        // The random bytes are drawn during the build, so the table, filled in beforehand, cannot
        // hold them.
        if (c.command == 0xC0) {
            std::copy(state().hostRandom.begin(), state().hostRandom.end(), expectedArguments.begin() + 24);
        }
        if (c.command == 0xC4) {
            std::copy(data.begin(), data.end(), expectedArguments.begin() + 32);
        }
        EXPECT_TRUE(std::equal(plain.begin() + 18, plain.end(), expectedArguments.begin() + 18))
            << "arguments in place, every other byte 0";
    }
}

TEST_F(CommandBlockTest, ConnectScramblesWithTheToolIdAndKeepsItsRandomBytes) {
    core.setSdkAndToolId(0x11223344, 0x0BAD);
    // A stale seed from an earlier session must not survive: the handshake has to start from the
    // tool ID, which both sides know before any random bytes are exchanged.
    state().sessionSeed = 0x7777;
    Block block;
    blocks().buildConnectCommand(block);
    EXPECT_EQ(state().sessionSeed, 0x0BAD);
    Block plain = descrambled(block, 0x0BAD);
    EXPECT_EQ(u32(plain, 20), 0x11223344u);
    EXPECT_TRUE(std::equal(state().hostRandom.begin(), state().hostRandom.end(), plain.begin() + 24));

    auto firstRandom = state().hostRandom;
    blocks().buildConnectCommand(block);
    EXPECT_NE(state().hostRandom, firstRandom) << "every connect brings new random bytes";
}

TEST_F(CommandBlockTest, WriteBuilderRefusesDataThatDoesNotFit) {
    Block block;
    struct Case {
        std::size_t length;
        int result;
    };
    // Two limits apply. Up to 256 bytes are accepted, none included; more gives 87, until the
    // payload no longer fits the block and the result is 111. The payload has 512 - 16 = 496
    // bytes: 24 + 472 = 496 still fits, 24 + 473 = 497 does not.
    for (Case c :
         {Case{0, 0}, Case{256, 0}, Case{257, 87}, Case{300, 87}, Case{472, 87}, Case{473, 111}, Case{500, 111}}) {
        std::vector<std::uint8_t> data(c.length, 1);
        EXPECT_EQ(blocks().buildWriteCommand(0, data, block), c.result) << c.length;
    }
}

TEST_F(CommandBlockTest, EraseBuilderMapsItsUnit) {
    struct Case {
        std::uint32_t unitBytes;
        std::uint8_t code;
    };
    // Units other than the three known sizes fall back to code 2, the one for 4096 bytes, as 512
    // and 0 show.
    for (Case c : {Case{256, 1}, Case{4096, 2}, Case{65536, 3}, Case{512, 2}, Case{0, 2}}) {
        Block block;
        blocks().buildEraseCommand(0, block, c.unitBytes);
        EXPECT_EQ(descrambled(block, state().sessionSeed)[24], c.code) << c.unitBytes;
    }
}

TEST_F(CommandBlockTest, ValidatesEveryHeaderFieldAndTheLength) {
    Block valid;
    blocks().buildReadCrcCommand(1, 2, valid);
    EXPECT_TRUE(blocks().isValidPacket(valid));
    EXPECT_FALSE(blocks().isValidPacket(std::span<const std::uint8_t>(valid).first(511)));

    struct Case {
        const char* name;
        std::function<void(Block&)> damage;
    };
    // Recomputes the header CRC after a change in bytes 6 to 15. Without it the header CRC check
    // would reject the block and the check the case is meant for would go untested.
    auto resealHeader = [](Block& plain) {
        Sim::BootBlock::writeU16(plain, 4,
                                 Quorbel::Checksums::crc16(std::span<const std::uint8_t>(plain).subspan(6, 10)));
    };
    const Case cases[] = {
        {"magic", [](Block& p) { p[3] = 'X'; }},
        {"header CRC", [](Block& p) { p[4] ^= 1; }},
        {"version", [&](Block& p) { p[6] = 2, resealHeader(p); }},
        {"payload CRC", [&](Block& p) { p[8] ^= 1, resealHeader(p); }},
        {"payload byte", [](Block& p) { p[30] ^= 1; }},
        {"payload length past the end", [&](Block& p) { Sim::BootBlock::writeU16(p, 10, 497), resealHeader(p); }},
    };
    for (const Case& c : cases) {
        Block plain = descrambled(valid, state().sessionSeed);
        c.damage(plain);
        EXPECT_FALSE(blocks().isValidPacket(descrambled(plain, state().sessionSeed))) << c.name;
    }
    state().sessionSeed ^= 0x0101;
    EXPECT_FALSE(blocks().isValidPacket(valid)) << "another seed";
}

TEST_F(CommandBlockTest, AReplyAnswersTheCommandWithItsStamp) {
    Block command;
    blocks().buildResultCommand(command);
    // The stamp at offset 12 ties a reply to its command. It is scrambled like the rest, so it is
    // read from a descrambled copy.
    std::uint32_t stamp = u32(descrambled(command, state().sessionSeed), 12);
    EXPECT_TRUE(blocks().answers(command, reply(Block{}, 24, stamp, state().sessionSeed)));
    EXPECT_FALSE(blocks().answers(command, reply(Block{}, 24, stamp + 1, state().sessionSeed)));
    EXPECT_FALSE(blocks().answers(command, reply(Block{}, 24, stamp, state().sessionSeed ^ 1)));
}

TEST_F(CommandBlockTest, ConnectReplyDerivesTheSessionSeedOrEndsTheHandshake) {
    Block command;
    blocks().buildConnectCommand(command);
    const std::uint16_t toolId = Quorbel::Product::ToolId;
    std::array<std::uint8_t, 16> deviceRandom;
    for (std::size_t i = 0; i < 16; ++i) {
        deviceRandom[i] = static_cast<std::uint8_t>(0xC0 + i);
    }
    auto connectReply = [&](std::uint32_t type, std::uint32_t sdkId) {
        // Type at 16, SDK ID at 24 and 16 random bytes at 28 end at byte 44, which makes the
        // payload length 44 - 16 = 28.
        Block plain{};
        Sim::BootBlock::writeU32(plain, 16, type);
        Sim::BootBlock::writeU32(plain, 24, sdkId);
        std::copy(deviceRandom.begin(), deviceRandom.end(), plain.begin() + 28);
        return reply(plain, 28, 0, toolId);
    };

    EXPECT_EQ(blocks().parseConnectReply(connectReply(1, Quorbel::Product::SdkId + 1)), -2);
    EXPECT_EQ(state().sessionSeed, toolId);
    EXPECT_EQ(blocks().parseConnectReply(connectReply(3, Quorbel::Product::SdkId)), 87);
    Block damaged = connectReply(1, Quorbel::Product::SdkId);
    damaged[30] ^= 1;
    EXPECT_EQ(blocks().parseConnectReply(damaged), 87);
    EXPECT_EQ(state().sessionSeed, toolId);

    // The accepted reply comes last because it replaces the seed: replies scrambled with the tool
    // ID would not validate after it. The refused ones above have to leave the seed as it was.
    EXPECT_EQ(blocks().parseConnectReply(connectReply(1, Quorbel::Product::SdkId)), 0);
    EXPECT_EQ(state().sessionSeed,
              Quorbel::Checksums::crc16(state().hostRandom) ^ Quorbel::Checksums::crc16(deviceRandom));
}

TEST_F(CommandBlockTest, DeviceInfoReplyYieldsTheTextsWithTrailingErasedBytesCleared) {
    auto infoReply = [&](std::uint32_t type, std::uint32_t status, std::string vid, std::string pid) {
        Block plain{};
        Sim::BootBlock::writeU32(plain, 16, type);
        Sim::BootBlock::writeU32(plain, 20, status);
        // Short texts are padded with 0xFF, as unwritten flash would read. The vendor text fills
        // bytes 28 to 31 and the product text bytes 40 to 55.
        vid.resize(4, '\xFF');
        pid.resize(16, '\xFF');
        std::copy(vid.begin(), vid.end(), plain.begin() + 28);
        std::copy(pid.begin(), pid.end(), plain.begin() + 40);
        return reply(plain, 268, 0, state().sessionSeed);
    };
    struct Case {
        const char* name;
        std::string vid, pid;
        std::size_t vidBuffer, pidBuffer;
        std::string expectedVid, expectedPid;
    };
    const Case cases[] = {
        {"three letters then erased bytes", "AB", "XYZ", 4, 16, std::string("AB\0\0", 4),
         "XYZ" + std::string(13, '\0')},
        {"all erased keeps the first byte", "", "", 4, 16, "\xFF" + std::string(3, '\0'),
         "\xFF" + std::string(15, '\0')},
        {"larger buffers end in zeros", "VVVV", "PPPPPPPPPPPPPPPP", 8, 20, "VVVV" + std::string(4, '\0'),
         std::string(16, 'P') + std::string(4, '\0')},
        {"smaller buffers take the start", "VVVV", "PPPPPPPPPPPPPPPP", 2, 5, "VV", "PPPPP"},
    };
    for (const Case& c : cases) {
        // The question marks reveal bytes the parser leaves untouched. Note the argument order
        // below: pid goes before vid, and both are strings, so a swap would compile.
        std::string vid(c.vidBuffer, '?');
        std::string pid(c.pidBuffer, '?');
        std::uint32_t status = 99;
        ASSERT_EQ(blocks().parseDeviceInfoReply(infoReply(2, 0, c.vid, c.pid), status, pid, vid), 0) << c.name;
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(vid, c.expectedVid) << c.name;
        EXPECT_EQ(pid, c.expectedPid) << c.name;
    }

    std::string vid(4, '?');
    std::string pid(16, '?');
    std::uint32_t status = 0;
    // A status other than 0 is still a well-formed reply: the call returns 0 and passes the status
    // on, but clears both texts although the reply contains some.
    EXPECT_EQ(blocks().parseDeviceInfoReply(infoReply(2, 0xFFFFFFFD, "AB", "XYZ"), status, pid, vid), 0);
    EXPECT_EQ(status, 0xFFFFFFFDu);
    EXPECT_EQ(pid, std::string(16, '\0'));
    EXPECT_EQ(vid, std::string(4, '\0'));
    EXPECT_EQ(blocks().parseDeviceInfoReply(infoReply(1, 0, "AB", "XYZ"), status, pid, vid), 87);
}
