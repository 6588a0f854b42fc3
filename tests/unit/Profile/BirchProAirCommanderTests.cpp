/*
 * Pins the packets the BirchProAir commander builds for reading, writing and saving profile slots,
 * with the Spruce base and Maple commanders beside it for comparison. The difference lies in the
 * light slot: BirchProAir keeps a 21-byte image at offset 3755 there, while the other two treat
 * the slot as 511 bytes from offset 0. Each request starts with the command, the slot, a two-byte
 * offset with the high byte first, and a length. The last test runs saves in sequence against one
 * cache, so its steps depend on the order they stand in.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Commander.h"
#include "Core/Profile/Templates/Maple/Commander.h"
#include "Core/Profile/Templates/Spruce/Commander.h"
#include "Platform/Accessory/D4XDevice.h"
#include "fixtures/profiles/BirchProAirImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Dravin::Profile::Templates;
using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Testing::ProfileImages::BirchProAirLightImage;
using Spruce::CommandType;
using Spruce::ProfileNumber;
using Spruce::ProfilePacketInfo;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds a read answer with only the header filled in and the data left at 0, which is enough for
// the completion check. The offset is split high byte first: 3755 = 14 * 256 + 171 gives bytes 14
// and 171. It has to lie between 0 and 65535 to fit.
ProfilePacketInfo airAck(ProfileNumber profile, std::int32_t offset, std::uint8_t length) {
    Bytes bytes(D4XDevice::MessageLength, 0);
    bytes[0] = static_cast<std::uint8_t>(CommandType::ReadProfileAck);
    bytes[1] = static_cast<std::uint8_t>(profile);
    bytes[2] = static_cast<std::uint8_t>(offset / 256);
    bytes[3] = static_cast<std::uint8_t>(offset % 256);
    bytes[4] = length;
    return ProfilePacketInfo(bytes);
}

}  // namespace

TEST(BirchProAirCommander, SlotLengthsPerCommanderAndSlot) {
    const Spruce::Commander base;
    const BirchProAir::Commander air;
    const Maple::Commander maple;
    struct Case {
        ProfileNumber slot;
        // Expected length in bytes from each of the three commanders.
        std::int32_t base, air, maple;
    };
    // The columns part only at ProfileLight, where BirchProAir has 21 against 511. The selected
    // slot and slot number 0 both give 1.
    const std::vector<Case> cases{
        {ProfileNumber::Profile1, 480, 480, 480},     {ProfileNumber::Profile2, 480, 480, 480},
        {ProfileNumber::Profile3, 480, 480, 480},     {ProfileNumber::Profile4, 480, 480, 480},
        {ProfileNumber::ProfileShift, 480, 480, 480}, {ProfileNumber::ProfileLight, 511, 21, 511},
        {ProfileNumber::SelectedProfile, 1, 1, 1},    {static_cast<ProfileNumber>(0), 1, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base.GetProfilePacketLength(c.slot), c.base) << static_cast<int>(c.slot);
        EXPECT_EQ(air.GetProfilePacketLength(c.slot), c.air) << static_cast<int>(c.slot);
        EXPECT_EQ(maple.GetProfilePacketLength(c.slot), c.maple) << static_cast<int>(c.slot);
    }
    EXPECT_EQ(air.ProfileLightOffset(), BirchProAir::BirchProAirRgbProfileInfo::ProfileOffset);
    EXPECT_EQ(maple.ProfileLightOffset(), 0);
}

TEST(BirchProAirCommander, TheLightImageIsReadAndWrittenAtItsOffsetInTheSlot) {
    const BirchProAir::Commander air;
    // Slot 32, offset 14 * 256 + 171 = 3755, and all 21 bytes in one request.
    EXPECT_EQ(air.GetReadProfileCommand(ProfileNumber::ProfileLight), (std::vector<Bytes>{{4, 32, 14, 171, 21}}));
    // The range is given inside the image and includes both ends: 3 to 9 is 7 bytes, starting at
    // 3755 + 3 = 3758, whose low byte is 174.
    EXPECT_EQ(air.GetReadProfileCommand(ProfileNumber::ProfileLight, 3, 9, CommandType::ReadProfile),
              (std::vector<Bytes>{{4, 32, 14, 174, 7}}));

    const auto packets = air.GetWriteProfileCommand(ProfileNumber::ProfileLight, BirchProAirLightImage(), 0);
    ASSERT_EQ(packets.size(), 1u);
    Bytes expected{3, 32, 14, 171, 21};
    const Bytes image = BirchProAirLightImage();
    expected.insert(expected.end(), image.begin(), image.end());
    // A write packet is filled up with zeros to 60 bytes; the length byte, 21, tells where the
    // data stops.
    expected.resize(60, 0);
    EXPECT_EQ(packets[0], expected);
    // The offset passed in counts from the start of the light image. The low byte reaches 191, so
    // nothing carries into the high byte.
    EXPECT_EQ(air.GetWriteProfileCommand(ProfileNumber::ProfileLight, Bytes{9}, 20)[0][3], 171 + 20);

    // Reading is complete when the answer ends at 3755 + 21 = 3776. An answer at 3765 with 11
    // bytes gets there, one at 3755 with 20 bytes stops a byte short, and one at offset 0 is not
    // in the image at all.
    EXPECT_TRUE(air.IsProfileReadComplete(airAck(ProfileNumber::ProfileLight, 3755, 21)));
    EXPECT_TRUE(air.IsProfileReadComplete(airAck(ProfileNumber::ProfileLight, 3765, 11)));
    EXPECT_FALSE(air.IsProfileReadComplete(airAck(ProfileNumber::ProfileLight, 0, 21)));
    EXPECT_FALSE(air.IsProfileReadComplete(airAck(ProfileNumber::ProfileLight, 3755, 20)));
}

TEST(BirchProAirCommander, OtherSlotsAndMapleStayWhereTheBaseHasThem) {
    const BirchProAir::Commander air;
    const Maple::Commander maple;
    const Spruce::Commander base;
    for (const auto slot : {ProfileNumber::Profile1, ProfileNumber::ProfileShift}) {
        EXPECT_EQ(air.GetReadProfileCommand(slot), base.GetReadProfileCommand(slot));
        EXPECT_EQ(maple.GetReadProfileCommand(slot), base.GetReadProfileCommand(slot));
        EXPECT_EQ(air.GetWriteProfileCommand(slot, Bytes(60, 1), 100),
                  base.GetWriteProfileCommand(slot, Bytes(60, 1), 100));
    }
    // A packet carries 55 data bytes after its 5-byte header, so 480 bytes take eight full
    // requests and one of 40. That last one starts at 440, which is the answer checked next.
    EXPECT_EQ(air.GetReadProfileCommand(ProfileNumber::Profile1).size(), 9u);
    EXPECT_TRUE(air.IsProfileReadComplete(airAck(ProfileNumber::Profile2, 440, 40)));

    const auto light = maple.GetReadProfileCommand(ProfileNumber::ProfileLight);
    // Stops the test before back() if the count is wrong. The 511 bytes need nine full requests
    // and a tenth of 16 bytes at 495, which is 1 * 256 + 239.
    ASSERT_EQ(light.size(), 10u);
    EXPECT_EQ(light.back(), (Bytes{4, 32, 1, 239, 16}));
    EXPECT_EQ(maple.GetWriteProfileCommand(ProfileNumber::ProfileLight, Bytes{9}, 7)[0][3], 7);
    EXPECT_TRUE(maple.IsProfileReadComplete(airAck(ProfileNumber::ProfileLight, 495, 16)));
    // This answer ends at 3776, beyond Maple's 511, so going past the end does not count as
    // complete.
    EXPECT_FALSE(maple.IsProfileReadComplete(airAck(ProfileNumber::ProfileLight, 3755, 21)));
}

TEST(BirchProAirCommander, ReadingEverySlotAtStartUp) {
    const auto requests = [](const Spruce::Commander& commander) {
        std::size_t count = 0;
        for (const auto slot : {ProfileNumber::Profile1, ProfileNumber::Profile2, ProfileNumber::Profile3,
                                ProfileNumber::Profile4, ProfileNumber::ProfileShift, ProfileNumber::ProfileLight}) {
            count += commander.GetReadProfileCommand(slot).size();
        }
        return count;
    };
    // Five basic slots take 9 requests each. The light slot adds 1 here and 10 for Maple, which
    // makes 46 against 55.
    EXPECT_EQ(requests(BirchProAir::Commander()), 5u * 9u + 1u);
    EXPECT_EQ(requests(Maple::Commander()), 5u * 9u + 10u);
}

TEST(BirchProAirCommander, SavesWriteOnlyImagesOfTheSlotsLength) {
    const BirchProAir::Commander air;
    const Maple::Commander maple;
    Dravin::Profile::ProfileCacheService cache;

    // Nothing is cached yet, so the whole image is written. The save also stores it in the cache,
    // and the next save is compared with that copy.
    const auto first = air.GetSaveProfileCommand(ProfileNumber::ProfileLight, BirchProAirLightImage(), cache);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(Bytes(first[0].begin(), first[0].begin() + 5), (Bytes{3, 32, 14, 171, 21}));
    EXPECT_EQ(cache.Get(ProfileNumber::ProfileLight), BirchProAirLightImage());

    Bytes changed = BirchProAirLightImage();
    changed[10] = 77;
    const auto second = air.GetSaveProfileCommand(ProfileNumber::ProfileLight, changed, cache);
    ASSERT_EQ(second.size(), 1u);
    // Only the changed byte goes out: offset 3755 + 10, length 1, value 77.
    EXPECT_EQ(Bytes(second[0].begin(), second[0].begin() + 6), (Bytes{3, 32, 14, 171 + 10, 1, 77}));

    // One byte too short, one too long, and the length the other commanders use for this slot.
    for (const auto length : {20u, 22u, 511u}) {
        EXPECT_THROW(air.GetSaveProfileCommand(ProfileNumber::ProfileLight, Bytes(length, 1), cache),
                     Dravin::Architecture::Basic::ArgumentException)
            << length;
    }
    EXPECT_EQ(cache.Get(ProfileNumber::ProfileLight), changed);
    // The image that fits BirchProAir is refused by Maple, which expects 511 bytes, and the cache
    // keeps the last good save.
    EXPECT_THROW(maple.GetSaveProfileCommand(ProfileNumber::ProfileLight, BirchProAirLightImage(), cache),
                 Dravin::Architecture::Basic::ArgumentException);
    EXPECT_EQ(cache.Get(ProfileNumber::ProfileLight), changed);
}
