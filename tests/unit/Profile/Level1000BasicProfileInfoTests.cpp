/*
 * Parses a fixture of each of two basic images into an object, writes it back and compares bytes,
 * field values and failures. What both images have in common runs as one typed suite, in which a
 * traits struct per image supplies the type, the fixture and the offsets that differ. The plain
 * tests after it tie single fields to byte offsets through tables of getters. A case usually
 * starts from a parse of the valid bytes, changes one thing and serializes, so that a failure
 * points at that change.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"

#include "fixtures/profiles/Level1000BasicImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Named apart, as the tests of one folder are compiled together.
namespace Dravin::Testing::Level1000BasicImageTests {

namespace CedarPro = ::Dravin::Profile::Templates::CedarPro;
namespace BirchPro = ::Dravin::Profile::Templates::BirchPro;
namespace Spruce = ::Dravin::Profile::Templates::Spruce;
namespace Level1000 = ::Dravin::Profile::Templates::Level1000;
using ::Dravin::Architecture::Basic::IndexOutOfRangeException;
using ::Dravin::Architecture::Basic::InvalidOperationException;
using ::Dravin::Architecture::Basic::OverflowException;
using ProfileImages::BirchProBasicImage;
using ProfileImages::BirchProFixtureName;
using ProfileImages::CedarProBasicImage;
using ProfileImages::CedarProFixtureName;
using ProfileImages::ImageBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

// What the behaviours shared by the two images need to know of each.
struct CedarProImage {
    using Image = CedarPro::BasicProfileInfo;
    using Extend = CedarPro::Models::SubModules::ExtendModule;
    static ImageBytes fixture() { return CedarProBasicImage(); }
    static const std::string& name() { return CedarProFixtureName; }
    // 588 is a 32-byte name, 32 bytes of settings, 26 buttons and 4 touch-pad keys of 7 bytes (182
    // + 28), 4 trigger blocks of 32, 3 sticks of 36 and 2 motion blocks of 39.
    static constexpr std::size_t length = 588;
    // First bytes of the Left, Right and Wheel blocks, 36 apart. The four trigger blocks end where
    // the first of these starts.
    static constexpr std::array<std::size_t, 3> sticks{402, 438, 474};
    // The reserve fills the settings up to the first button: 52 + 12 = 64.
    static constexpr std::size_t reserve = 52;
    static constexpr std::size_t reserveLength = 12;
};

// Needs the same member names as CedarProImage, because the typed tests reach them through
// TypeParam.
struct BirchProImage {
    using Image = BirchPro::BasicProfileInfo;
    using Extend = BirchPro::Models::SubModules::ExtendModule;
    static ImageBytes fixture() { return BirchProBasicImage(); }
    static const std::string& name() { return BirchProFixtureName; }
    // 70 bytes less than CedarPro: six fewer buttons (42) and no touch-pad keys (28). The blocks
    // behind the keys move up by the same amount, as in 402 - 70 = 332.
    static constexpr std::size_t length = 518;
    static constexpr std::array<std::size_t, 3> sticks{332, 368, 404};
    // Ten settings bytes come before the reserve here, against seven in CedarPro, so it is three
    // bytes shorter. 55 + 9 is 64 again, and the buttons start at the same byte in both images.
    static constexpr std::size_t reserve = 55;
    static constexpr std::size_t reserveLength = 9;
};

// Replaces the whole 32-byte name field in a copy of the image. The zero fill has to come first,
// or the end of a longer old name would stay behind a shorter new one. The image must have at
// least 32 bytes and the name at most 32.
Bytes withName(Bytes bytes, const Bytes& name) {
    std::fill(bytes.begin(), bytes.begin() + 32, 0);
    std::copy(name.begin(), name.end(), bytes.begin());
    return bytes;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads the high byte first: 0x03, 0xE8 gives 3 * 256 + 232 = 1000. The result has no sign and
// lies in 0 to 65535.
std::int32_t word(const Bytes& bytes, std::size_t at) { return bytes[at] * 256 + bytes[at + 1]; }

// A field of the image and where the byte map puts it (two bytes, high first, for the
// dead-zone values).
template <typename Image>
struct Placed {
    std::size_t offset;
    // Returns a number so that flags and numbers fit one table; a true flag becomes 1.
    std::function<std::int32_t(const Image&)> get;
    // Off by default, so that rows for one-byte fields can leave it out.
    bool wide = false;
};

template <typename Image>
void expectPlaced(const Image& image, const Bytes& bytes, const std::vector<Placed<Image>>& fields) {
    // The expected value is taken from the raw bytes, so a table holds offsets and no values. A
    // flag matches only when its stored byte is 0 or 1. A mismatch doesn't end the loop, so one
    // run reports all the misplaced fields of a table.
    for (const auto& field : fields) {
        const std::int32_t stored = field.wide ? word(bytes, field.offset) : bytes[field.offset];
        EXPECT_EQ(field.get(image), stored) << "byte " << field.offset;
    }
}

// Holds no state: what differs between the images comes from TypeParam.
template <typename T>
class Level1000BasicImage : public ::testing::Test {};
using Images = ::testing::Types<CedarProImage, BirchProImage>;
// "CedarPro/0": CMake's test discovery finds a typed suite's type only after a '/' and a number.
struct ImageNames {
    // The index is the type's position in Images, which gives CedarPro/0 and BirchPro/1.
    // Reordering Images therefore renames the tests.
    template <typename T>
    static std::string GetName(int index) {
        if constexpr (std::is_same_v<T, CedarProImage>) {
            return "CedarPro/" + std::to_string(index);
        } else {
            // The condition depends on T, so it is checked only for a type that reaches this
            // branch. A third image added to Images stops the build here instead of running under
            // BirchPro's name.
            static_assert(std::is_same_v<T, BirchProImage>, "each image needs a test name");
            return "BirchPro/" + std::to_string(index);
        }
    }
};
// Must stand before the typed tests, which are instantiated for the types given here.
TYPED_TEST_SUITE(Level1000BasicImage, Images, ImageNames);

}  // namespace

TYPED_TEST(Level1000BasicImage, TheFixtureRoundTripsByteForByte) {
    using Image = typename TypeParam::Image;
    const auto fixture = TypeParam::fixture();
    // Asserted, not expected, since the code below takes iterators up to byte 32 of the fixture.
    ASSERT_EQ(fixture.bytes.size(), TypeParam::length);
    EXPECT_EQ(Image::GetPacketLength(), static_cast<std::int32_t>(TypeParam::length));
    Image image(fixture.bytes);
    // The cursor counts the bytes consumed, so this shows that parsing reached the exact end of
    // the packet.
    EXPECT_EQ(image.Cursor, static_cast<std::int32_t>(TypeParam::length));
    EXPECT_EQ(image.BasicModule->ProfileName, TypeParam::name());
    EXPECT_EQ(image.Serialize(), fixture.bytes);
    // CustomData keeps the raw name field, with the zeros behind the name, next to the decoded
    // ProfileName.
    EXPECT_EQ(image.BasicModule->CustomData, Bytes(fixture.bytes.begin(), fixture.bytes.begin() + 32));
}

TYPED_TEST(Level1000BasicImage, BytesThatDoNotComeBackUnchanged) {
    using Image = typename TypeParam::Image;
    const auto fixture = TypeParam::fixture();
    const Bytes& valid = fixture.bytes;
    // Returns a changed copy, so that no case builds on the one before.
    auto set = [&](std::size_t offset, std::uint8_t value) {
        Bytes bytes = valid;
        bytes[offset] = value;
        return bytes;
    };
    struct Case {
        std::string what;
        Bytes stored;
        Bytes written;
    };
    std::vector<Case> cases;
    // Every flag byte that is not 1 reads false and is written as 0.
    for (const std::size_t flag : fixture.flags) {
        // The first byte of a stick follows a rule of its own, covered by the next loop.
        if (flag == TypeParam::sticks[0] || flag == TypeParam::sticks[1] || flag == TypeParam::sticks[2]) continue;
        cases.push_back({"flag byte " + std::to_string(flag), set(flag, 2), set(flag, 0)});
    }
    for (const std::size_t stick : TypeParam::sticks) {
        // This byte is not carried over: after 0 or 200 the image is written with the value the
        // fixture has there.
        cases.push_back({"stick first byte 0 at " + std::to_string(stick), set(stick, 0), valid});
        cases.push_back({"stick first byte 200 at " + std::to_string(stick), set(stick, 200), valid});
    }
    // Trimming the first character moves the rest of the name to byte 0. Dropping one byte gives
    // that result as long as the fixture's name begins with a one-byte character.
    const Bytes nameTail = text(TypeParam::name().substr(1));
    // 0xFF cannot occur in UTF-8, and its replacement takes three bytes, so two stored bytes come
    // back as four.
    cases.push_back({"ill-formed UTF-8 becomes U+FFFD", withName(valid, Bytes{0xFF, 'r'}),
                     withName(valid, Bytes{0xEF, 0xBF, 0xBD, 'r'})});
    // 0xC3 opens a two-byte character, but byte 31 is the last of the field. The replacement
    // character needs three bytes where one is left, so 31 letters and a zero are expected. The
    // two lines below complete this case through cases.back() and must stay ahead of the next
    // push_back.
    cases.push_back({"a multi-byte character cut at byte 31", withName(valid, Bytes(31, 'a')), valid});
    cases.back().stored[31] = 0xC3;
    cases.back().written = withName(valid, text(std::string(31, 'a')));
    cases.push_back({"a leading NUL is trimmed", set(0, 0), withName(valid, nameTail)});
    cases.push_back({"a leading U+0001 is trimmed", set(0, 1), withName(valid, nameTail)});
    // Puts the character directly behind the name, which must be shorter than 32 bytes for that.
    cases.push_back({"a trailing U+0001 is trimmed", set(TypeParam::name().size(), 1), valid});
    cases.push_back(
        {"U+0001 then NULs at the end: both go", withName(valid, text("AB\x01")), withName(valid, text("AB"))});
    for (const auto& c : cases) {
        Image image(c.stored);
        EXPECT_EQ(image.Serialize(), c.written) << c.what;
    }

    // Whatever else a byte holds comes back: every number, 16-bit value and reserve byte.
    Bytes extremes = valid;
    // Flags keep their valid values, as 255 in one would come back as 0. Elsewhere odd offsets get
    // 255 and even ones 0, so a 16-bit value holds 0xFF00 when it starts at an odd offset and
    // 0x00FF at an even one. The first bytes of the sticks have to be among fixture.flags too:
    // they are even, and the 0 would not come back.
    for (std::size_t i = 32; i < extremes.size(); ++i) {
        if (!fixture.flags.count(i)) extremes[i] = i % 2 ? 255 : 0;
    }
    EXPECT_EQ(Image(extremes).Serialize(), extremes);
}

// A number too large for its place is either cut to its low bits or refused with an exception. The
// field's width does not decide which: LeftMotorValue and TurboSpeed both take one byte, yet the
// first wraps and the second throws.
TYPED_TEST(Level1000BasicImage, StrictFieldsFailAndLowByteFieldsWrap) {
    using Image = typename TypeParam::Image;
    const Bytes valid = TypeParam::fixture().bytes;
    Image image(valid);
    image.BasicModule->MotorModule->LeftMotorValue = 300;
    image.BasicModule->ShiftModule->ShiftValue = -1;
    image.L2->LinearModule->TargetData5 = 256 + 9;
    image.Left->DeadModule->FrontDead = 70000;
    const Bytes written = image.Serialize();
    // The four trigger blocks of 32 bytes stand right before the sticks, so L2 starts at 274 or
    // 204. TargetData5 is its last byte, at + 31.
    const std::size_t l2 = TypeParam::sticks[0] - 4 * 32;
    // 300 - 256 leaves 44, -1 becomes 255 and 265 becomes 9.
    EXPECT_EQ(written[32], 44);
    EXPECT_EQ(written[44], 255);
    EXPECT_EQ(written[l2 + 31], 9);
    // FrontDead comes after the stick's two leading bytes and the dead zone's flag. 70000 - 65536
    // is 4464, or 0x1170.
    EXPECT_EQ(word(written, TypeParam::sticks[0] + 3), 0x1170);

    // The rows reach into settings, buttons, triggers, sticks and motion blocks, with values on
    // both sides of 0..255. Each one gets its own image below, so an earlier bad value cannot
    // cause a later failure.
    const std::vector<std::pair<const char*, std::function<void(Image&)>>> strict{
        {"TurboSpeed", [](auto& p) { p.KeyProfiles[3]->TurboModule->TurboSpeed = 300; }},
        {"MapValue2", [](auto& p) { p.R2->MapModule->MapValue2 = 256; }},
        {"EndValue", [](auto& p) { p.RightPedal->QuickTriggerModule->EndValue = -1; }},
        {"PollingRateGear", [](auto& p) { p.BasicModule->ExtendModule->PollingRateGear = -1; }},
        {"StickResolution", [](auto& p) { p.BasicModule->ExtendModule->StickResolution = 256; }},
        {"MapDeadValue", [](auto& p) { p.Wheel->StickMapModule->MapDeadValue = 999; }},
        {"ActivateKey", [](auto& p) { p.Aim->ActivateKey = 256; }},
        {"StickSensitivity",
         [](auto& p) {
             // The module is held through a base type without StickSensitivity. The reference cast
             // throws std::bad_cast if the parser built another type.
             dynamic_cast<Level1000::Models::SubModules::MotionMapModule&>(*p.Tilt->StickMapModule).StickSensitivity =
                 256;
         }},
    };
    for (const auto& [field, change] : strict) {
        Image overflowing(valid);
        change(overflowing);
        try {
            overflowing.Serialize();
            ADD_FAILURE() << field << " was written";
        } catch (const OverflowException& error) {
            // A search from position 0 tests the start of the message: it has to open with the
            // name of the failing field.
            EXPECT_EQ(std::string(error.what()).rfind(field, 0), 0u) << error.what();
        }
    }
}

TYPED_TEST(Level1000BasicImage, LengthsOfBytesListsAndReserve) {
    using Image = typename TypeParam::Image;
    const Bytes valid = TypeParam::fixture().bytes;
    // A packet short by a single byte is refused and not padded.
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, TypeParam::length - 1}) {
        EXPECT_THROW(Image(Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length))),
                     IndexOutOfRangeException)
            << length;
    }
    Bytes longer = valid;
    // The surplus byte stays unread: the cursor stops at the fixed length, and the byte is missing
    // from the output.
    longer.push_back(9);
    Image parsed(longer);
    EXPECT_EQ(parsed.Cursor, static_cast<std::int32_t>(TypeParam::length));
    EXPECT_EQ(parsed.Serialize(), valid);

    Image fewer(valid);
    fewer.KeyProfiles.pop_back();
    EXPECT_THROW(fewer.Serialize(), IndexOutOfRangeException);
    Image more(valid);
    // The writer goes by its fixed number of keys: an extra entry is passed over, while a missing
    // one fails as above.
    more.KeyProfiles.push_back(more.KeyProfiles.front());
    EXPECT_EQ(more.Serialize(), valid);

    Image reserve(valid);
    reserve.BasicModule->ExtendModule->Reservers = {4, 4, 4, 4};
    Bytes padded = valid;
    // The reserve is cleared first and its first four bytes set afterwards, which is the padding
    // expected for a short list. In CedarPro bytes 52 to 55 become 4 and 56 to 63 become 0.
    std::fill_n(padded.begin() + TypeParam::reserve, TypeParam::reserveLength, 0);
    std::fill_n(padded.begin() + TypeParam::reserve, 4, 4);
    EXPECT_EQ(reserve.Serialize(), padded);
    // A longer list is not cut, so the image grows by the three extra bytes, to 591 or 521.
    reserve.BasicModule->ExtendModule->Reservers = Bytes(TypeParam::reserveLength + 3, 5);
    EXPECT_EQ(reserve.Serialize().size(), TypeParam::length + 3);
    EXPECT_EQ(typename TypeParam::Extend().Reservers, Bytes(TypeParam::reserveLength, 0));
}

TYPED_TEST(Level1000BasicImage, AnImageBuiltInMemoryNeedsEveryModule) {
    using Image = typename TypeParam::Image;
    Image empty;
    EXPECT_TRUE(empty.KeyProfiles.empty());
    try {
        empty.Serialize();
        FAIL() << "an image without modules was written";
    } catch (const InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "BasicModule is absent, so the image cannot be written");
    }
    // A parsed image is complete, so the module removed here is the sole cause of the failure. It
    // sits inside a block, which shows that the check goes below the top level.
    Image image(TypeParam::fixture().bytes);
    image.Tilt->DeadModule.reset();
    EXPECT_THROW(image.Serialize(), InvalidOperationException);
}

TEST(CedarProBasicProfileInfo, FieldsSitWhereTheByteMapSays) {
    using Image = CedarPro::BasicProfileInfo;
    using Map = Level1000::Models::SubModules::MotionMapModule;
    const Bytes bytes = CedarProBasicImage().bytes;
    const Image image(bytes);
    // Button k starts at 64 + 7 * k and has its TurboSpeed one byte in: button 18 gives 64 + 126 +
    // 1 = 191. The touch-pad keys go on from 246 in the same steps. A block of the wrong size
    // moves what follows it, so rows near the starts and ends of blocks reveal it.
    const std::vector<Placed<Image>> fields{
        {32, [](auto& p) { return p.BasicModule->MotorModule->LeftMotorValue; }},
        {38, [](auto& p) { return p.BasicModule->AudioModule->AudioEn; }},
        {42, [](auto& p) { return p.BasicModule->AudioModule->Sensitivity; }},
        {44, [](auto& p) { return p.BasicModule->ShiftModule->ShiftValue; }},
        {45, [](auto& p) { return p.BasicModule->ExtendModule->DpadDiagonalLockEn; }},
        {46, [](auto& p) { return p.BasicModule->ExtendModule->XInputABXYLayout; }},
        {47, [](auto& p) { return p.BasicModule->ExtendModule->SwitchABXYLayout; }},
        {48, [](auto& p) { return p.BasicModule->ExtendModule->PollingRateGear; }},
        {49, [](auto& p) { return p.BasicModule->ExtendModule->AutoSleep; }},
        {50, [](auto& p) { return p.BasicModule->ExtendModule->AnimationIndex; }},
        {51, [](auto& p) { return p.BasicModule->ExtendModule->StickResolution; }},
        {52, [](auto& p) { return p.BasicModule->ExtendModule->Reservers.at(0); }},
        {63, [](auto& p) { return p.BasicModule->ExtendModule->Reservers.at(11); }},
        {65, [](auto& p) { return p.KeyProfiles.at(0)->TurboModule->TurboSpeed; }},
        {191, [](auto& p) { return p.KeyProfiles.at(18)->TurboModule->TurboSpeed; }},
        {198, [](auto& p) { return p.KeyProfiles.at(19)->TurboModule->TurboSpeed; }},
        {244, [](auto& p) { return p.KeyProfiles.at(25)->MapModule->MapValue3; }},
        {245, [](auto& p) { return p.KeyProfiles.at(25)->ToggleModule->ToggleEnable; }},
        {246, [](auto& p) { return p.TouchKeyProfiles.at(0)->TurboModule->TurboEnable; }},
        {247, [](auto& p) { return p.TouchKeyProfiles.at(0)->TurboModule->TurboSpeed; }},
        {249, [](auto& p) { return p.TouchKeyProfiles.at(0)->MapModule->MapValue1; }},
        {261, [](auto& p) { return p.TouchKeyProfiles.at(2)->TurboModule->TurboSpeed; }},
        {272, [](auto& p) { return p.TouchKeyProfiles.at(3)->MapModule->MapValue3; }},
        {275, [](auto& p) { return p.L2->TurboModule->TurboSpeed; }},
        {276, [](auto& p) { return p.L2->DeadModule->DeadEnable; }},
        {277, [](auto& p) { return p.L2->DeadModule->FrontDead; }, true},
        {279, [](auto& p) { return p.L2->DeadModule->BackDead; }, true},
        {283, [](auto& p) { return p.L2->DeadModule->AntiBackDead; }, true},
        {285, [](auto& p) { return p.L2->MapModule->MapEnable; }},
        {288, [](auto& p) { return p.L2->MapModule->MapValue3; }},
        {289, [](auto& p) { return p.L2->ToggleModule->ToggleEnable; }},
        {290, [](auto& p) { return p.L2->QuickTriggerModule->Status; }},
        {292, [](auto& p) { return p.L2->QuickTriggerModule->EndValue; }},
        {293, [](auto& p) { return p.L2->LinearModule->Enable; }},
        {294, [](auto& p) { return p.L2->LinearModule->CurveType; }},
        {305, [](auto& p) { return p.L2->LinearModule->TargetData5; }},
        {307, [](auto& p) { return p.R2->TurboModule->TurboSpeed; }},
        {371, [](auto& p) { return p.RightPedal->TurboModule->TurboSpeed; }},
        {401, [](auto& p) { return p.RightPedal->LinearModule->TargetData5; }},
        {403, [](auto& p) { return p.Left->RawOutputEnable; }},
        {405, [](auto& p) { return p.Left->DeadModule->FrontDead; }, true},
        {411, [](auto& p) { return p.Left->DeadModule->AntiBackDead; }, true},
        {414, [](auto& p) { return p.Left->LinearModule->CurveType; }},
        {426, [](auto& p) { return p.Left->StickMapModule->MapEnable; }},
        {429, [](auto& p) { return p.Left->StickMapModule->AxisRatio; }},
        {437, [](auto& p) { return p.Left->StickMapModule->MapDeadValue; }},
        {441, [](auto& p) { return p.Right->DeadModule->FrontDead; }, true},
        {509, [](auto& p) { return p.Wheel->StickMapModule->MapDeadValue; }},
        {510, [](auto& p) { return p.Aim->ActivateBehavior; }},
        {512, [](auto& p) { return p.Aim->ActivateAxis; }},
        {514, [](auto& p) { return p.Aim->DeadModule->FrontDead; }, true},
        {520, [](auto& p) { return p.Aim->DeadModule->AntiBackDead; }, true},
        {523, [](auto& p) { return p.Aim->LinearModule->CurveType; }},
        {538, [](auto& p) { return dynamic_cast<const Map&>(*p.Aim->StickMapModule).FlipZ; }},
        {539, [](auto& p) { return p.Aim->StickMapModule->AxisRatio; }},
        {547, [](auto& p) { return p.Aim->StickMapModule->MapDeadValue; }},
        {548, [](auto& p) { return dynamic_cast<const Map&>(*p.Aim->StickMapModule).StickSensitivity; }},
        {549, [](auto& p) { return p.Tilt->ActivateBehavior; }},
        {587, [](auto& p) { return dynamic_cast<const Map&>(*p.Tilt->StickMapModule).StickSensitivity; }},
    };
    expectPlaced(image, bytes, fields);
}

TEST(CedarProBasicProfileInfo, ButtonsThenTouchPadKeysWithoutFR2) {
    using Image = CedarPro::BasicProfileInfo;
    EXPECT_EQ(Image::GetPacketLength(), 588);
    const Image image(CedarProBasicImage().bytes);
    const std::vector<std::string> buttons{"Up",  "Under", "Left", "Right", "L1",  "R1",  "L3",     "R3",  "CRO",
                                           "CIR", "SQU",   "TRI",  "PS",    "Sel", "Sta", "Camera", "FL1", "FL2",
                                           "FR1", "C1",    "C2",   "C3",    "C4",  "C5",  "C6",     "C7"};
    // The position in the list decides which bytes a key gets, so the order of names is part of
    // the layout. Index 19 is C1 here but FR2 in BirchPro, at the same offset.
    ASSERT_EQ(image.KeyProfiles.size(), buttons.size());
    for (std::size_t k = 0; k < buttons.size(); ++k) EXPECT_EQ(image.KeyProfiles[k]->KeyName, buttons[k]);
    const std::vector<std::string> touch{"TouchPadUp", "TouchPadDown", "TouchPadLeft", "TouchPadRight"};
    ASSERT_EQ(image.TouchKeyProfiles.size(), touch.size());
    for (std::size_t t = 0; t < touch.size(); ++t) EXPECT_EQ(image.TouchKeyProfiles[t]->KeyName, touch[t]);
    EXPECT_EQ(std::count(Image::NORMAL_KEYS.begin(), Image::NORMAL_KEYS.end(), "FR2"), 0);
    EXPECT_EQ(image.LeftPedal->KeyName, "LeftPedal");
    EXPECT_EQ(image.Wheel->KeyName, "Wheel");

    // The touch-pad keys are written after the buttons however they are held, and need all four.
    Image fewer(CedarProBasicImage().bytes);
    fewer.TouchKeyProfiles.pop_back();
    EXPECT_THROW(fewer.Serialize(), IndexOutOfRangeException);
    Image swapped(CedarProBasicImage().bytes);
    std::swap(swapped.TouchKeyProfiles[0], swapped.TouchKeyProfiles[3]);
    const Bytes written = swapped.Serialize();
    const Bytes bytes = CedarProBasicImage().bytes;
    // The fourth touch-pad key was stored at 246 + 3 * 7 = 267. After the swap its seven bytes are
    // expected at 246, so the writer follows the order of the list and not KeyName.
    EXPECT_EQ(Bytes(written.begin() + 246, written.begin() + 253), Bytes(bytes.begin() + 267, bytes.begin() + 274));
}

TEST(CedarProBasicProfileInfo, SettingsAreStrictBytes) {
    for (const auto& [field, change] :
         std::vector<std::pair<std::string, std::function<void(CedarPro::Models::SubModules::ExtendModule&)>>>{
             {"AutoSleep", [](auto& e) { e.AutoSleep = 256; }},
             {"AnimationIndex", [](auto& e) { e.AnimationIndex = -1; }},
         }) {
        CedarPro::BasicProfileInfo image(CedarProBasicImage().bytes);
        change(*image.BasicModule->ExtendModule);
        EXPECT_THROW(image.Serialize(), OverflowException) << field;
    }
}

TEST(BirchProBasicProfileInfo, FieldsSitWhereTheByteMapSays) {
    using Image = BirchPro::BasicProfileInfo;
    using Map = Level1000::Models::SubModules::MotionMapModule;
    const Bytes bytes = BirchProBasicImage().bytes;
    const Image image(bytes);
    // The twenty buttons end at 204, and from there on the offsets are CedarPro's less 70:
    // TurboSpeed of L2 is at 205 instead of 275. Before that, the two layouts part at byte 49,
    // within the settings.
    const std::vector<Placed<Image>> fields{
        {37, [](auto& p) { return p.BasicModule->MotorModule->RightTriggerMotorState; }},
        {45, [](auto& p) { return p.BasicModule->ExtendModule->DpadDiagonalLockEn; }},
        {46, [](auto& p) { return p.BasicModule->ExtendModule->XInputABXYLayout; }},
        {47, [](auto& p) { return p.BasicModule->ExtendModule->SwitchABXYLayout; }},
        {48, [](auto& p) { return p.BasicModule->ExtendModule->PollingRateGear; }},
        {49, [](auto& p) { return p.BasicModule->ExtendModule->L2ShortEn; }},
        {50, [](auto& p) { return p.BasicModule->ExtendModule->R2ShortEn; }},
        {51, [](auto& p) { return p.BasicModule->ExtendModule->L2ShortAutoCalEn; }},
        {52, [](auto& p) { return p.BasicModule->ExtendModule->R2ShortAutoCalEn; }},
        {53, [](auto& p) { return p.BasicModule->ExtendModule->SensorQuickMode; }},
        {54, [](auto& p) { return p.BasicModule->ExtendModule->StickResolution; }},
        {55, [](auto& p) { return p.BasicModule->ExtendModule->Reservers.at(0); }},
        {63, [](auto& p) { return p.BasicModule->ExtendModule->Reservers.at(8); }},
        {65, [](auto& p) { return p.KeyProfiles.at(0)->TurboModule->TurboSpeed; }},
        {198, [](auto& p) { return p.KeyProfiles.at(19)->TurboModule->TurboSpeed; }},
        {203, [](auto& p) { return p.KeyProfiles.at(19)->ToggleModule->ToggleEnable; }},
        {205, [](auto& p) { return p.L2->TurboModule->TurboSpeed; }},
        {207, [](auto& p) { return p.L2->DeadModule->FrontDead; }, true},
        {213, [](auto& p) { return p.L2->DeadModule->AntiBackDead; }, true},
        {218, [](auto& p) { return p.L2->MapModule->MapValue3; }},
        {220, [](auto& p) { return p.L2->QuickTriggerModule->Status; }},
        {235, [](auto& p) { return p.L2->LinearModule->TargetData5; }},
        {237, [](auto& p) { return p.R2->TurboModule->TurboSpeed; }},
        {301, [](auto& p) { return p.RightPedal->TurboModule->TurboSpeed; }},
        {333, [](auto& p) { return p.Left->RawOutputEnable; }},
        {335, [](auto& p) { return p.Left->DeadModule->FrontDead; }, true},
        {367, [](auto& p) { return p.Left->StickMapModule->MapDeadValue; }},
        {371, [](auto& p) { return p.Right->DeadModule->FrontDead; }, true},
        {439, [](auto& p) { return p.Wheel->StickMapModule->MapDeadValue; }},
        {440, [](auto& p) { return p.Aim->ActivateBehavior; }},
        {444, [](auto& p) { return p.Aim->DeadModule->FrontDead; }, true},
        {468, [](auto& p) { return dynamic_cast<const Map&>(*p.Aim->StickMapModule).FlipZ; }},
        {478, [](auto& p) { return dynamic_cast<const Map&>(*p.Aim->StickMapModule).StickSensitivity; }},
        {479, [](auto& p) { return p.Tilt->ActivateBehavior; }},
        {481, [](auto& p) { return p.Tilt->ActivateAxis; }},
        {517, [](auto& p) { return dynamic_cast<const Map&>(*p.Tilt->StickMapModule).StickSensitivity; }},
    };
    expectPlaced(image, bytes, fields);

    ASSERT_EQ(image.KeyProfiles.size(), 20u);
    for (std::size_t k = 0; k < 20; ++k) {
        // The names follow Spruce's list, so a change of order there has to suit this image as
        // well.
        EXPECT_EQ(image.KeyProfiles[k]->KeyName, Spruce::BasicProfileInfo::NORMAL_KEYS[k]);
    }
    EXPECT_EQ(image.KeyProfiles.back()->KeyName, "FR2");
    EXPECT_EQ(image.Left->KeyName, "Left");
}

TEST(BirchProBasicProfileInfo, AutoSleepHasNoByteAndTheSensorModeIsAStrictNumber) {
    using Image = BirchPro::BasicProfileInfo;
    const Bytes bytes = BirchProBasicImage().bytes;
    Image image(bytes);
    EXPECT_EQ(image.BasicModule->ExtendModule->AutoSleep, 0);
    // The field exists in memory only: it reads as 0 after parsing, and a new value leaves the
    // written bytes as they were.
    image.BasicModule->ExtendModule->AutoSleep = 3;
    EXPECT_EQ(image.Serialize(), bytes);

    image.BasicModule->ExtendModule->SensorQuickMode = 255;
    // 255 is kept as it is, where a flag byte would come back as 0 or 1.
    EXPECT_EQ(image.Serialize()[53], 255);
    image.BasicModule->ExtendModule->SensorQuickMode = 256;
    EXPECT_THROW(image.Serialize(), OverflowException);

    // The original image beside it is never written.
    Image kept(bytes);
    kept.OrginalProfile = std::make_shared<Image>(bytes);
    // Without this module the inner image could not be serialized, so a writer that touched it
    // would throw.
    kept.OrginalProfile->BasicModule.reset();
    EXPECT_EQ(kept.Serialize(), bytes);
}

}  // namespace Dravin::Testing::Level1000BasicImageTests
