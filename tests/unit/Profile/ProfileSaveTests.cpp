/*
 * Checks that saving sends just the bytes that differ from the cached image of a slot, and that an
 * image of the wrong length is refused with the cache left as it was. Page JSON or raw bytes
 * become an image, the image is serialized, and the commander compares it with the cache, returns
 * the write packets and stores the new image. The cache carries over between calls within a test,
 * so the order of the saves decides what the next one returns.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/Spruce/Commander.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"
#include "ProfileFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Profile::ProfileCacheService;
using Dravin::Testing::ProfileFixtures::cleanBasicImage;
using Dravin::Testing::ProfileFixtures::cleanLightImage;
using Dravin::Testing::ProfileFixtures::cleanLightPageJson;
using nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The changed bytes as the packets carry them, with their offsets.
std::vector<std::pair<std::int32_t, Bytes>> chunks(const std::vector<Bytes>& packets) {
    std::vector<std::pair<std::int32_t, Bytes>> carried;
    for (const auto& packet : packets) {
        // The offset is big-endian in bytes 2 and 3, byte 4 is the data count and the data starts
        // at 5. A packet has to hold at least 5 + packet[4] bytes for this copy to stay inside it.
        carried.emplace_back(packet[2] * 256 + packet[3], Bytes(packet.begin() + 5, packet.begin() + 5 + packet[4]));
    }
    return carried;
}

}  // namespace

TEST(ProfileSave, OnlyTheChangedRangeIsWritten) {
    const Commander commander;
    ProfileCacheService cache;
    ordered_json json = cleanLightPageJson();

    // A slot never read is written whole.
    auto first = commander.GetSaveProfileCommand(ProfileNumber::ProfileLight,
                                                 RgbProfileInfo::FromPageJson(json)->Serialize(), cache);
    // Packets carry up to 55 bytes: nine full ones cover 495 of the 511, and the tenth takes the
    // last 16.
    EXPECT_EQ(first.size(), 10u);
    EXPECT_EQ(cache.Get(ProfileNumber::ProfileLight), cleanLightImage());

    // The same profile again writes nothing.
    EXPECT_TRUE(
        commander
            .GetSaveProfileCommand(ProfileNumber::ProfileLight, RgbProfileInfo::FromPageJson(json)->Serialize(), cache)
            .empty());

    // One colour changed: one packet with its three bytes.
    const std::size_t at = 5 + 124 * 2 + 15 * 3 + 3 * 1;
    // The offset is 5 + 248 + 45 + 3 = 301: animation 2, keyframe 3, colour 1.
    Bytes expected = cleanLightImage();
    // A byte of 255 wraps to 0, which still differs from the cached one, so the three bytes stay
    // one changed run.
    for (std::size_t i = at; i < at + 3; ++i) ++expected[i];
    json["LightProfile"]["Animations"][2]["Keyframes"][3]["RGBs"][1] = {
        {"R", expected[at]}, {"G", expected[at + 1]}, {"B", expected[at + 2]}};
    const auto changed = commander.GetSaveProfileCommand(ProfileNumber::ProfileLight,
                                                         RgbProfileInfo::FromPageJson(json)->Serialize(), cache);
    const Bytes colour(expected.begin() + at, expected.begin() + at + 3);
    EXPECT_EQ(chunks(changed), (std::vector<std::pair<std::int32_t, Bytes>>{{static_cast<std::int32_t>(at), colour}}));
    EXPECT_EQ(cache.Get(ProfileNumber::ProfileLight), expected);
}

TEST(ProfileSave, ALightProfileOfAnotherShapeWritesNothing) {
    const Commander commander;
    ProfileCacheService cache;
    cache.Update(ProfileNumber::ProfileLight, cleanLightImage());

    ordered_json json = cleanLightPageJson();
    json["LightProfile"]["Animations"].erase(0);
    EXPECT_THROW(RgbProfileInfo::FromPageJson(json), FormatException);

    // An image built with a fifth animation would spill 124 bytes past the slot.
    RgbProfileInfo image(cleanLightImage(), true);
    // Pushes a second reference to the first animation, so it is serialized twice: 511 + 124 =
    // 635.
    image.LightProfile->Animations.push_back(image.LightProfile->Animations[0]);
    try {
        commander.GetSaveProfileCommand(ProfileNumber::ProfileLight, image.Serialize(), cache);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(),
                     "the ProfileLight image to save is 635 bytes long, but the slot holds 511; nothing was written");
    }
    EXPECT_EQ(cache.Get(ProfileNumber::ProfileLight), cleanLightImage());
}

TEST(ProfileSave, TheSlotLengthRuleHoldsForEveryImageAndTemplate) {
    class ShortLight final : public Commander {
    public:
        // The light slot shrinks to 21 bytes here, which shows that the length check asks the
        // virtual method rather than using a fixed 511.
        std::int32_t GetProfilePacketLength(ProfileNumber profile) const override {
            return profile == ProfileNumber::ProfileLight ? 21 : Commander::GetProfilePacketLength(profile);
        }
    };
    const ShortLight commander;
    ProfileCacheService cache;
    EXPECT_THROW(commander.GetSaveProfileCommand(ProfileNumber::ProfileLight, cleanLightImage(), cache),
                 ArgumentException);
    EXPECT_THROW(commander.GetSaveProfileCommand(ProfileNumber::Profile1, Bytes(479, 0), cache), ArgumentException);
    EXPECT_TRUE(cache.Get(ProfileNumber::Profile1).empty());
    EXPECT_EQ(commander.GetSaveProfileCommand(ProfileNumber::ProfileLight, Bytes(21, 7), cache).size(), 1u);

    // A basic profile through its parser is exactly the slot's length.
    Parsers::BasicProfileParser parser;
    parser.OrginalProfile = std::make_shared<BasicProfileInfo>(cleanBasicImage());
    const auto model = parser.ToProfileModel(*parser.OrginalProfile);
    const Bytes bytes = std::dynamic_pointer_cast<BasicProfileInfo>(parser.ToDeviceProfile(*model))->Serialize();
    // The refused image left this slot's cache empty, so the whole image is sent; the last packet
    // starts at 8 * 55 = 440.
    EXPECT_EQ(chunks(commander.GetSaveProfileCommand(ProfileNumber::Profile1, bytes, cache)).back().first, 440);
}
