/*
 * Checks how the CedarPro and BirchPro commanders turn slot lengths into packets: how a whole read
 * is cut into requests, when an acknowledged read has reached the slot's end, and which bytes a
 * save sends. The commanders are shared constants, called through a Spruce reference held in each
 * case table. What a save remembers lives in a ProfileCacheService that the caller passes in, so
 * the order of saves on one cache matters. Offsets and counts in the later tests follow from the
 * lengths fixed in the first.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/Commander.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Commander.h"
#include "Core/Profile/Templates/Spruce/Commander.h"

#include "Platform/Accessory/D4XDevice.h"
#include "fixtures/profiles/Level1000BasicImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Named apart, as the tests of one folder are compiled together.
namespace Dravin::Testing::CedarProBirchProCommanderTests {

using ::Dravin::Architecture::Basic::ArgumentException;
using ::Dravin::Platform::Accessory::D4XDevice;
using ::Dravin::Profile::ProfileCacheService;
using ::Dravin::Profile::Templates::Spruce::CommandType;
using ::Dravin::Profile::Templates::Spruce::ProfileNumber;
using ::Dravin::Profile::Templates::Spruce::ProfilePacketInfo;
namespace Templates = ::Dravin::Profile::Templates;
namespace Images = ::Dravin::Testing::ProfileImages;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Spruce is the contrast for the templates: a read ending at byte 480 completes its slot but not
// BirchPro's.
const Templates::Spruce::Commander base;
const Templates::CedarPro::Commander cedarPro;
const Templates::BirchPro::Commander birchPro;

// Builds a read acknowledgement as a full-length message with a zero payload, since completeness
// is judged here by slot, offset and length. The offset is split high byte first: 550 becomes 2
// and 38, because 2 * 256 + 38 = 550.
ProfilePacketInfo received(ProfileNumber profile, std::int32_t offset, std::uint8_t length) {
    Bytes bytes(D4XDevice::MessageLength, 0);
    bytes[0] = static_cast<std::uint8_t>(CommandType::ReadProfileAck);
    bytes[1] = static_cast<std::uint8_t>(profile);
    bytes[2] = static_cast<std::uint8_t>(offset / 256);
    bytes[3] = static_cast<std::uint8_t>(offset % 256);
    bytes[4] = length;
    return ProfilePacketInfo(bytes);
}

std::int32_t offsetOf(const Bytes& request) { return request[2] * 256 + request[3]; }

}  // namespace

TEST(CedarProBirchProCommander, SlotLengthsAreThoseOfTheImages) {
    struct Case {
        const char* commander;
        // Held by reference so that calls reach the derived commander; a Spruce commander held by
        // value would slice it.
        const Templates::Spruce::Commander& of;
        std::int32_t basic;
        std::int32_t light;
    };
    const std::vector<Case> cases{{"CedarPro", cedarPro, 588, 635}, {"BirchPro", birchPro, 518, 534}};
    for (const auto& c : cases) {
        for (const auto profile : {ProfileNumber::Profile1, ProfileNumber::Profile2, ProfileNumber::Profile3,
                                   ProfileNumber::Profile4, ProfileNumber::ProfileShift}) {
            EXPECT_EQ(c.of.GetProfilePacketLength(profile), c.basic) << c.commander << " " << ToString(profile);
        }
        EXPECT_EQ(c.of.GetProfilePacketLength(ProfileNumber::ProfileLight), c.light) << c.commander;
        for (const std::int32_t other : {0, 6, 31, 33, 48}) {
            EXPECT_EQ(c.of.GetProfilePacketLength(static_cast<ProfileNumber>(other)), 1) << c.commander << " " << other;
        }
    }
    // The basic lengths follow the controllers' rule from the images' key lists.
    using CedarImage = Templates::CedarPro::BasicProfileInfo;
    // 588 / 7 = 84, so CedarPro's normal and touch-pad keys must number 30 together, and 518 / 7 =
    // 74 leaves BirchPro 20. One more key lengthens the slot by 7 bytes and shifts the literals in
    // these tests.
    EXPECT_EQ(cedarPro.GetProfilePacketLength(ProfileNumber::Profile1),
              static_cast<std::int32_t>(CedarImage::NORMAL_KEYS.size() + CedarImage::TOUCHPAD_KEYS.size() + 54) * 7);
    EXPECT_EQ(birchPro.GetProfilePacketLength(ProfileNumber::Profile1),
              static_cast<std::int32_t>(Templates::BirchPro::BasicProfileInfo::NORMAL_KEYS.size() + 54) * 7);
}

TEST(CedarProBirchProCommander, WholeSlotReadsCoverTheImage) {
    struct Case {
        const char* commander;
        const Templates::Spruce::Commander& of;
        ProfileNumber profile;
        // A request covers at most 55 bytes and the last one takes the rest: 588 = 10 * 55 + 38
        // gives 11 requests, the last with 38 bytes at offset 550. SelectedProfile has length 1,
        // hence one single-byte request.
        std::size_t requests;
        std::int32_t lastOffset;
        std::uint8_t lastLength;
    };
    const std::vector<Case> cases{
        {"CedarPro", cedarPro, ProfileNumber::Profile1, 11, 550, 38},
        {"CedarPro", cedarPro, ProfileNumber::ProfileLight, 12, 605, 30},
        {"CedarPro", cedarPro, ProfileNumber::SelectedProfile, 1, 0, 1},
        {"BirchPro", birchPro, ProfileNumber::ProfileShift, 10, 495, 23},
        {"BirchPro", birchPro, ProfileNumber::ProfileLight, 10, 495, 39},
    };
    for (const auto& c : cases) {
        const auto requests = c.of.GetReadProfileCommand(c.profile);
        ASSERT_EQ(requests.size(), c.requests) << c.commander << " " << ToString(c.profile);
        // Request 5 starts at 275, so its offset bytes are 1 and 19. The last request is shorter
        // and is checked after the loop.
        for (std::size_t k = 0; k + 1 < requests.size(); ++k) {
            const Bytes expected{4, static_cast<std::uint8_t>(c.profile), static_cast<std::uint8_t>(k * 55 / 256),
                                 static_cast<std::uint8_t>(k * 55 % 256), 55};
            EXPECT_EQ(requests[k], expected) << c.commander << " request " << k;
        }
        EXPECT_EQ(offsetOf(requests.back()), c.lastOffset) << c.commander;
        EXPECT_EQ(requests.back()[4], c.lastLength) << c.commander;
    }
}

TEST(CedarProBirchProCommander, AReadIsCompleteAtTheEndOfTheTemplatesImage) {
    struct Case {
        const char* commander;
        const Templates::Spruce::Commander& of;
        ProfilePacketInfo packet;
        // True when offset plus length reaches the slot's length: 495 + 23 = 518 completes a
        // BirchPro basic slot, but not CedarPro's 588.
        bool complete;
    };
    const std::vector<Case> cases{
        {"base", base, received(ProfileNumber::Profile2, 440, 40), true},
        {"BirchPro", birchPro, received(ProfileNumber::Profile2, 440, 40), false},
        {"BirchPro", birchPro, received(ProfileNumber::Profile2, 495, 23), true},
        {"BirchPro", birchPro, received(ProfileNumber::ProfileLight, 495, 39), true},
        {"BirchPro", birchPro, received(ProfileNumber::ProfileLight, 456, 55), false},
        {"CedarPro", cedarPro, received(ProfileNumber::Profile4, 550, 38), true},
        {"CedarPro", cedarPro, received(ProfileNumber::Profile4, 495, 23), false},
        {"CedarPro", cedarPro, received(ProfileNumber::ProfileLight, 605, 30), true},
        {"CedarPro", cedarPro, received(ProfileNumber::ProfileLight, 550, 38), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.of.IsProfileReadComplete(c.packet), c.complete)
            << c.commander << " slot " << c.packet.ProfileIndex << " at " << c.packet.Offset();
    }
}

TEST(CedarProBirchProCommander, ASaveWritesTheChangedRangeOfAnImageOfTheSlotsLength) {
    ProfileCacheService cache;
    const Bytes cedar = Images::CedarProBasicImage().bytes;
    // The cache holds nothing for Profile3 yet, so the whole image is sent. The same call stores
    // the image, which becomes the baseline for the next save.
    const auto whole = cedarPro.GetSaveProfileCommand(ProfileNumber::Profile3, cedar, cache);
    ASSERT_EQ(whole.size(), 11u);
    EXPECT_EQ(offsetOf(whole.back()), 550);
    EXPECT_EQ(whole.back()[4], 38);
    EXPECT_EQ(cache.Get(ProfileNumber::Profile3), cedar);

    // A touch-pad key changed: one packet from the first to the last changed byte.
    Templates::CedarPro::BasicProfileInfo image(cedar);
    // Only this byte differs from the cached image, so the packet carries offset 254, length 1 and
    // the new value right after the five header bytes. The fixture must hold another speed here,
    // or nothing would be sent.
    image.TouchKeyProfiles[1]->TurboModule->TurboSpeed = 3;
    const auto changed = cedarPro.GetSaveProfileCommand(ProfileNumber::Profile3, image.Serialize(), cache);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(offsetOf(changed[0]), 254);
    EXPECT_EQ(changed[0][4], 1);
    EXPECT_EQ(changed[0][5], 3);

    const Bytes birch = Images::BirchProBasicImage().bytes;
    // Profile1 is still uncached, as the CedarPro saves used Profile3, so 518 = 9 * 55 + 23 bytes
    // go out in 10 packets. That call fills the cache, which is why the identical second one is
    // empty.
    EXPECT_EQ(birchPro.GetSaveProfileCommand(ProfileNumber::Profile1, birch, cache).size(), 10u);
    EXPECT_TRUE(birchPro.GetSaveProfileCommand(ProfileNumber::Profile1, birch, cache).empty());
}

TEST(CedarProBirchProCommander, AnImageOfAnotherLengthIsRefusedAndNothingChanges) {
    struct Case {
        const char* commander;
        const Templates::Spruce::Commander& of;
        ProfileNumber profile;
        Bytes previous;
        std::size_t length;
        // Left empty where the exception's type alone is checked.
        std::string error;
    };
    const Bytes cedar = Images::CedarProBasicImage().bytes;
    const Bytes birch = Images::BirchProBasicImage().bytes;
    // Some lengths are near misses: 587 is one byte short, and 588 is CedarPro's length offered to
    // BirchPro. For CedarPro's light slot, 511 and 759 are 635 minus and plus 124, the size of one
    // animation.
    const std::vector<Case> cases{
        {"CedarPro", cedarPro, ProfileNumber::Profile1, cedar, 480,
         "the Profile1 image to save is 480 bytes long, but the slot holds 588; nothing was written"},
        {"CedarPro", cedarPro, ProfileNumber::Profile2, cedar, 587, ""},
        {"CedarPro", cedarPro, ProfileNumber::ProfileShift, cedar, 600, ""},
        {"CedarPro", cedarPro, ProfileNumber::ProfileLight, Bytes(635, 7), 511,
         "the ProfileLight image to save is 511 bytes long, but the slot holds 635; nothing was written"},
        {"CedarPro", cedarPro, ProfileNumber::ProfileLight, Bytes(635, 7), 759, ""},
        {"BirchPro", birchPro, ProfileNumber::Profile4, birch, 521,
         "the Profile4 image to save is 521 bytes long, but the slot holds 518; nothing was written"},
        {"BirchPro", birchPro, ProfileNumber::Profile1, birch, 588, ""},
        {"BirchPro", birchPro, ProfileNumber::ProfileLight, Bytes(534, 9), 533, ""},
        {"BirchPro", birchPro, ProfileNumber::ProfileLight, Bytes(534, 9), 0, ""},
    };
    for (const auto& c : cases) {
        ProfileCacheService cache;
        // The slot starts with a known image, so the comparison after the refusal would show if
        // the rejected bytes, each 1, had been stored.
        cache.Update(c.profile, c.previous);
        try {
            const auto packets = c.of.GetSaveProfileCommand(c.profile, Bytes(c.length, 1), cache);
            ADD_FAILURE() << c.commander << " wrote " << packets.size() << " packets of a " << c.length
                          << "-byte image";
        } catch (const ArgumentException& error) {
            if (!c.error.empty()) {
                EXPECT_EQ(std::string(error.what()), c.error);
            }
        }
        EXPECT_EQ(cache.Get(c.profile), c.previous) << c.commander << " " << c.length;
    }
}

}  // namespace Dravin::Testing::CedarProBirchProCommanderTests
