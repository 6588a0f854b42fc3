/*
 * Checks the packets a Commander builds for reading and writing profile slots and for rumble, and
 * how it recognises the end of a read. Slot transfers are cut into chunks of at most 55 bytes, and
 * each packet starts with command, slot, a big-endian 16-bit offset and the chunk length. A reply
 * carries the same header, and its offset and length are held against the slot length to tell
 * whether the read is done. That length comes from a virtual method, so a derived template changes
 * the requests and the end check together.
 */
#include "Core/Profile/Templates/Spruce/Commander.h"
#include "Platform/Accessory/D4XDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using Dravin::Platform::Accessory::D4XDevice;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Makes a full-length device message with just the five header bytes filled in, which is enough
// for the end-of-read check. The offset is split high byte first, so 440 becomes 1 and 184.
ProfilePacketInfo received(CommandType command, ProfileNumber profile, std::int32_t offset, std::uint8_t length) {
    Bytes bytes(D4XDevice::MessageLength, 0);
    bytes[0] = static_cast<std::uint8_t>(command);
    bytes[1] = static_cast<std::uint8_t>(profile);
    bytes[2] = static_cast<std::uint8_t>(offset / 256);
    bytes[3] = static_cast<std::uint8_t>(offset % 256);
    bytes[4] = length;
    return ProfilePacketInfo(bytes);
}

// Bytes run 1, 2, 3 and so on, wrapping to 0 after 255. Starting at 1 keeps short data distinct
// from zero padding, and neighbouring 55-byte chunks differ, so misplaced data shows up.
Bytes counting(std::size_t length) {
    Bytes data(length);
    std::iota(data.begin(), data.end(), std::uint8_t{1});
    return data;
}

// A template with other slot lengths, to see that every operation asks the virtual one.
class LongerSlots final : public Commander {
public:
    // The light slot and the 480-byte slots change; the 1-byte lengths come through from the base.
    std::int32_t GetProfilePacketLength(ProfileNumber profile) const override {
        if (profile == ProfileNumber::ProfileLight) return 21;
        const std::int32_t base = Commander::GetProfilePacketLength(profile);
        return base == 480 ? 588 : base;
    }
};

}  // namespace

TEST(Commander, SlotLengths) {
    const Commander commander;
    for (const auto profile : {ProfileNumber::Profile1, ProfileNumber::Profile2, ProfileNumber::Profile3,
                               ProfileNumber::Profile4, ProfileNumber::ProfileShift}) {
        EXPECT_EQ(commander.GetProfilePacketLength(profile), 480);
    }
    EXPECT_EQ(commander.GetProfilePacketLength(ProfileNumber::ProfileLight), 511);
    EXPECT_EQ(commander.GetProfilePacketLength(ProfileNumber::SelectedProfile), 1);
    // A value given by cast gets length 1, like SelectedProfile, instead of failing.
    EXPECT_EQ(commander.GetProfilePacketLength(static_cast<ProfileNumber>(6)), 1);
}

TEST(Commander, WholeSlotReads) {
    const Commander commander;
    const auto profile1 = commander.GetReadProfileCommand(ProfileNumber::Profile1);
    ASSERT_EQ(profile1.size(), 9u);
    // 480 is 8 * 55 + 40, so the ninth request starts at 440, sent as 1 and 184, and asks for the
    // last 40 bytes.
    EXPECT_EQ(profile1.front(), (Bytes{4, 1, 0, 0, 55}));
    EXPECT_EQ(profile1[1], (Bytes{4, 1, 0, 55, 55}));
    EXPECT_EQ(profile1.back(), (Bytes{4, 1, 1, 184, 40}));

    const auto light = commander.GetReadProfileCommand(ProfileNumber::ProfileLight);
    ASSERT_EQ(light.size(), 10u);
    EXPECT_EQ(light.back(), (Bytes{4, 32, 1, 239, 16}));

    EXPECT_EQ(commander.GetReadProfileCommand(ProfileNumber::SelectedProfile), (std::vector<Bytes>{{4, 48, 0, 0, 1}}));

    const LongerSlots longer;
    const auto derived = longer.GetReadProfileCommand(ProfileNumber::Profile2);
    ASSERT_EQ(derived.size(), 11u);
    // 588 is 10 * 55 + 38, so the last request starts at 550, sent as 2 and 38, and the remaining
    // length happens to be 38 too.
    EXPECT_EQ(derived.back(), (Bytes{4, 2, 2, 38, 38}));
}

TEST(Commander, RangedReads) {
    const Commander commander;
    struct Case {
        std::int32_t start, end;
        std::vector<Bytes> requests;
    };
    // The end is inclusive: 100..154 is 55 bytes and fits one request, while 155 adds a second for
    // a single byte. An end before the start gives no requests. Offsets wrap at 16 bits, so 65536
    // is sent as 0, yet 65535..65536 stays one request of 2 bytes.
    const std::vector<Case> cases{
        {100, 100, {{16, 3, 0, 100, 1}}},
        {100, 154, {{16, 3, 0, 100, 55}}},
        {100, 155, {{16, 3, 0, 100, 55}, {16, 3, 0, 155, 1}}},
        {3755, 3775, {{16, 3, 14, 171, 21}}},
        {65535, 65536, {{16, 3, 255, 255, 2}}},
        {65536, 65536, {{16, 3, 0, 0, 1}}},
        {100, 99, {}},
        {100, 0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commander.GetReadProfileCommand(ProfileNumber::Profile3, c.start, c.end,
                                                  CommandType::ProfileChangeReadProfile),
                  c.requests)
            << c.start << ".." << c.end;
    }
}

TEST(Commander, WritePackets) {
    const Commander commander;
    // offsets and chunks run in parallel, with one entry per expected packet; both are empty when
    // there is no data to send.
    struct Case {
        std::size_t length;
        std::int32_t offset;
        std::vector<std::int32_t> offsets;
        std::vector<std::size_t> chunks;
    };
    const std::vector<Case> cases{
        {1, 7, {7}, {1}},
        {55, 0, {0}, {55}},
        {56, 100, {100, 155}, {55, 1}},
        {480, 0, {0, 55, 110, 165, 220, 275, 330, 385, 440}, {55, 55, 55, 55, 55, 55, 55, 55, 40}},
        {0, 10, {}, {}},
    };
    for (const auto& c : cases) {
        const Bytes data = counting(c.length);
        const auto packets = commander.GetWriteProfileCommand(ProfileNumber::Profile4, data, c.offset);
        ASSERT_EQ(packets.size(), c.offsets.size()) << c.length;
        // Counts the bytes covered by earlier packets, so the comparison below also shows that
        // chunks follow each other without gaps or overlap.
        std::size_t done = 0;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const Bytes& packet = packets[i];
            // 5 header bytes plus 55 data bytes. A short last chunk doesn't shrink the packet;
            // zeros fill the rest.
            ASSERT_EQ(packet.size(), 60u);
            EXPECT_EQ(packet[0], 3);
            EXPECT_EQ(packet[1], 4);
            EXPECT_EQ(packet[2] * 256 + packet[3], c.offsets[i]);
            EXPECT_EQ(packet[4], c.chunks[i]);
            EXPECT_EQ(Bytes(packet.begin() + 5, packet.begin() + 5 + c.chunks[i]),
                      Bytes(data.begin() + done, data.begin() + done + c.chunks[i]));
            EXPECT_EQ(Bytes(packet.begin() + 5 + c.chunks[i], packet.end()), Bytes(55 - c.chunks[i], 0));
            done += c.chunks[i];
        }
    }
    // Offsets keep their low 16 bits.
    EXPECT_EQ(commander.GetWriteProfileCommand(ProfileNumber::Profile1, counting(1), 65536 + 258)[0][2], 1);
    EXPECT_EQ(commander.GetWriteProfileCommand(ProfileNumber::Profile1, counting(1), 65536 + 258)[0][3], 2);
}

TEST(Commander, ReadIsCompleteWhenTheChunkEndsAtTheSlotsEnd) {
    const Commander commander;
    const LongerSlots longer;
    struct Case {
        ProfileNumber profile;
        std::int32_t offset;
        std::uint8_t length;
        bool complete, completeLonger;
    };
    // A read is complete when offset + length equals the slot length exactly. 440 + 41 is 481 and
    // overshoots 480, so it doesn't count, while 550 + 38 is 588 and completes just the longer
    // slot.
    const std::vector<Case> cases{
        {ProfileNumber::Profile2, 440, 40, true, false},     {ProfileNumber::Profile2, 385, 55, false, false},
        {ProfileNumber::Profile2, 440, 41, false, false},    {ProfileNumber::Profile2, 550, 38, false, true},
        {ProfileNumber::ProfileLight, 495, 16, true, false}, {ProfileNumber::ProfileLight, 0, 21, false, true},
        {ProfileNumber::SelectedProfile, 0, 1, true, true},
    };
    for (const auto& c : cases) {
        const auto packet = received(CommandType::ReadProfileAck, c.profile, c.offset, c.length);
        EXPECT_EQ(commander.IsProfileReadComplete(packet), c.complete) << c.offset;
        EXPECT_EQ(longer.IsProfileReadComplete(packet), c.completeLonger) << c.offset;
    }
}

TEST(Commander, RumbleMessage) {
    const Commander commander;
    struct Case {
        MotorType type;
        std::int32_t left, right, duration;
        Bytes message;
    };
    // Bytes 2 and 3 carry left and right for Impulse at 80%, rounded to nearest (3 gives 2, 1
    // gives 1). Bytes 4 and 5 carry them unscaled for Vibartion, and byte 6 is the duration in 10
    // ms steps, rounded down. Motors outside the chosen type get 0, but the duration is still
    // sent. Scaling comes before clamping: 300 gives 240, not 204, while 400 gives 320 and ends at
    // 255.
    const std::vector<Case> cases{
        {MotorType::Impulse, 100, 50, 1000, {0, 15, 80, 40, 0, 0, 100, 0, 0}},
        {MotorType::All, 255, 255, 500, {0, 15, 204, 204, 255, 255, 50, 0, 0}},
        {MotorType::Vibartion, 0, 100, 1000, {0, 15, 0, 0, 0, 100, 100, 0, 0}},
        {MotorType::None, 255, 255, 500, {0, 15, 0, 0, 0, 0, 50, 0, 0}},
        {static_cast<MotorType>(0), 255, 255, 9, {0, 15, 0, 0, 0, 0, 0, 0, 0}},
        // Out-of-range requests are clamped, never wrapped: 3000 ms plays 2550 ms, not 440.
        {MotorType::All, 100, 100, 3000, {0, 15, 80, 80, 100, 100, 255, 0, 0}},
        {MotorType::All, 300, 400, 2550, {0, 15, 240, 255, 255, 255, 255, 0, 0}},
        {MotorType::All, -1, -100, -20, {0, 15, 0, 0, 0, 0, 0, 0, 0}},
        {MotorType::All, 2147483647, -2147483647 - 1, 2147483647, {0, 15, 255, 0, 255, 0, 255, 0, 0}},
        {MotorType::Impulse, 3, 1, 19, {0, 15, 2, 1, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commander.GetVibrationCommand(c.type, c.left, c.right, c.duration), c.message)
            << c.left << "," << c.right << "," << c.duration;
    }
}
