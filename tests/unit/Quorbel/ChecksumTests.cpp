#include "Checksums/Crc.h"
#include "Checksums/FirmwareKey.h"
#include "Checksums/Keystream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

using namespace Quorbel::Checksums;

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(Crc16, MatchesTheXmodemCheckValue) {
    EXPECT_EQ(crc16(bytesOf("123456789")), 0x31C3);
    EXPECT_EQ(crc16({}), 0);
}

TEST(Crc16, ContinuesARunningCrc) {
    auto data = bytesOf("123456789");
    std::span<const std::uint8_t> all(data);
    EXPECT_EQ(crc16(all.subspan(4), crc16(all.first(4))), crc16(all));
}

TEST(Crc16OfErased, AnswersPublishedAndComputedSizes) {
    struct Case {
        std::uint64_t length;
        std::uint16_t crc;
    };
    for (Case c : {Case{0, 0}, Case{300, 0xDADA}, Case{512, 0x7FA1}, Case{1024, 0xC084}, Case{4096, 0xE03E},
                   Case{16384, 0xF1EF}, Case{32768, 0x1EF0}, Case{65536, 0x1D0F}}) {
        EXPECT_EQ(crc16OfErased(c.length), c.crc) << c.length;
    }
}

TEST(Crc16OfErased, TableAgreesWithTheCrcOfErasedBytes) {
    const std::vector<std::uint8_t> erased(65536, 0xFF);
    std::uint16_t running = 0;
    std::uint64_t covered = 0;
    for (std::uint64_t length :
         {512ULL, 1024ULL, 4096ULL, 16384ULL, 32768ULL, 65536ULL, 1ULL << 19, 1ULL << 20, 1ULL << 21, 1ULL << 22}) {
        while (covered < length) {
            std::uint64_t piece = std::min<std::uint64_t>(erased.size(), length - covered);
            running = crc16(std::span<const std::uint8_t>(erased).first(piece), running);
            covered += piece;
        }
        EXPECT_EQ(crc16OfErased(length), running) << length;
    }
}

TEST(QbCrc32, UsesTheChipVendorsInitialValueWithoutFinalXor) {
    EXPECT_EQ(qbCrc32({}), 0x26536734u);
    // Computed bit by bit with the reflected polynomial 0xEDB88320.
    EXPECT_EQ(qbCrc32(bytesOf("123456789")), 0x47C600F5u);
}

TEST(ScrambleWithSeed, ProducesTheGaloisKeystream) {
    std::array<std::uint8_t, 8> stream{};
    scrambleWithSeed(0x1234, stream);
    EXPECT_EQ(stream, (std::array<std::uint8_t, 8>{0x34, 0x68, 0xD0, 0xA0, 0x61, 0xC2, 0x84, 0x29}));

    std::array<std::uint8_t, 64> zeros{};
    scrambleWithSeed(0, zeros);
    EXPECT_EQ(zeros, (std::array<std::uint8_t, 64>{}));
}

TEST(ScrambleWithSeed, TwiceRestoresTheBuffer) {
    std::vector<std::uint8_t> original(700);
    std::iota(original.begin(), original.end(), std::uint8_t{3});
    auto data = original;
    scrambleWithSeed(0xBEEF, data);
    EXPECT_NE(data, original);
    scrambleWithSeed(0xBEEF, data);
    EXPECT_EQ(data, original);
}

TEST(ScrambleByAddress, RestartsTheKeystreamPerChunkSeededByAddress) {
    // Key 0 at address 0: chunk 0 has seed 0 (no change), chunk 1 seed 32 >> 2 = 8, chunk 2
    // seed 16; the last chunk may be short.
    std::vector<std::uint8_t> data(70, 0);
    scrambleByAddress(0, data, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 32), std::vector<std::uint8_t>(32, 0));
    EXPECT_EQ(data[32], 0x08);
    EXPECT_EQ(data[33], 0x10);
    EXPECT_EQ(data[64], 0x10);
    EXPECT_EQ(data[65], 0x20);

    // The key and the address combine: key 0x0100 at address 0x400 seeds chunk 0 with 0x0000.
    std::vector<std::uint8_t> keyed(32, 0xAA);
    scrambleByAddress(0x0100, keyed, 0x400);
    EXPECT_EQ(keyed, std::vector<std::uint8_t>(32, 0xAA));

    std::vector<std::uint8_t> twice(100, 0x5C);
    scrambleByAddress(0x7777, twice, 0x12340);
    scrambleByAddress(0x7777, twice, 0x12340);
    EXPECT_EQ(twice, std::vector<std::uint8_t>(100, 0x5C));
}

TEST(DeriveFirmwareKey, ComparesPairsAgainstTheThresholdOfTheByteSum) {
    // The product's scheme: bounds 0x20 and 0xE0, side thresholds 0x60 and 0xA0. Material: b0
    // and b1 set the sum; b16 and b17 test the threshold for bits 0 and 1; b30 and b31 pair with
    // b1 and b0 for bits 14 and 15; every other pair is 0xFF and never below the threshold.
    struct Case {
        const char* name;
        std::uint8_t b0, b1, b16, b17, b30, b31;
        std::uint16_t key;
    };
    const Case cases[] = {
        {"sum inside the bounds is the threshold", 0x80, 0x00, 0x7F, 0x80, 0xFF, 0x80, 0x8001},
        {"just above the lower bound", 0x21, 0x00, 0x20, 0x21, 0xFF, 0x21, 0x8001},
        {"at the lower bound takes the low-side value", 0x20, 0x00, 0x5F, 0x60, 0xFF, 0x20, 0x8001},
        {"at the upper bound takes the high-side value", 0xE0, 0x00, 0x9F, 0xA0, 0xFF, 0xE0, 0x8001},
        {"the sum wraps at 256", 0x90, 0x90, 0x5F, 0x60, 0x90, 0x90, 0xC001},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 32> material{};
        std::fill(material.begin() + 16, material.end(), 0xFF);
        material[0] = c.b0;
        material[1] = c.b1;
        material[16] = c.b16;
        material[17] = c.b17;
        material[30] = c.b30;
        material[31] = c.b31;
        EXPECT_EQ(deriveFirmwareKey(material), c.key) << c.name;
    }
}
