/*
 * Pins down the 480-byte layout of a basic profile image and what happens to bytes and fields that
 * do not fit it. Most tests start from one synthetic valid image, change a byte or a field, then
 * parse or serialize and compare the outcome. The offsets, the accepted flag values, the rules for
 * the name field and the choice between wrapping and throwing are all fixed here, so a change to
 * the serializer's order or widths shows up as a named byte or case.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using namespace Dravin::Profile::Templates::Spruce::Models;
using namespace Dravin::Profile::Templates::Spruce::Models::SubModules;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::OverflowException;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The flag bytes of the image, from its byte map.
std::set<std::size_t> flagOffsets() {
    // Offsets are absolute. The image is laid out as 32 name bytes, 32 bytes of general settings,
    // 20 key blocks of 7 bytes from 64, four trigger blocks of 28 from 204, three stick blocks of
    // 32 from 316 and two sensor blocks of 34 from 412, which ends at 480.
    std::set<std::size_t> flags{38, 43, 45, 46, 47, 49};
    // In a key block the flags are the first, third and last byte. Key 19 starts at 64 + 7 * 19 =
    // 197, so its flags are 197, 199 and 203, right before the first trigger block.
    for (std::size_t k = 0; k < 20; ++k) flags.insert({64 + 7 * k, 66 + 7 * k, 70 + 7 * k});
    for (std::size_t t : {204u, 232u, 260u, 288u}) flags.insert({t, t + 2, t + 7, t + 11, t + 15});
    for (std::size_t s : {316u, 348u, 380u}) flags.insert({s + 1, s + 2, s + 7, s + 20, s + 21, s + 22});
    for (std::size_t m : {412u, 446u}) flags.insert({m + 3, m + 8, m + 21, m + 22, m + 23, m + 24});
    return flags;
}

const std::string fixtureName = "Pro \xC3\x9C-1";  // "Pro Ü-1"

// A valid image with a different value in nearly every byte: the name, then flags
// alternating 0 and 1, each stick's first byte 1, every other byte from a sequence.
Bytes fixture() {
    Bytes bytes(480, 0);
    std::copy(fixtureName.begin(), fixtureName.end(), bytes.begin());
    const auto flags = flagOffsets();
    for (std::size_t i = 32; i < bytes.size(); ++i) {
        // Flags may only be 0 or 1 here, because any other value would not survive a round trip.
        // The factor 37 is odd, so the sequence repeats only after 256 bytes and a field read from
        // a nearby wrong offset gets a different value. Byte 32, for example, holds (32 * 37 + 11)
        // % 256 = 171.
        bytes[i] = flags.count(i) ? static_cast<std::uint8_t>(i % 2) : static_cast<std::uint8_t>((i * 37 + 11) % 256);
    }
    // A stick block's first byte is written back as 1 whatever was read, so the round trip needs
    // it to be 1 from the start.
    for (std::size_t stick : {316u, 348u, 380u}) bytes[stick] = 1;
    return bytes;
}

Bytes withName(Bytes bytes, const Bytes& name) {
    // The whole field is cleared first, so a short name leaves no tail of the earlier one. The
    // name must not exceed 32 bytes, or the copy runs into the settings behind the field. A
    // 32-byte buffer may be passed to build the field alone.
    std::fill(bytes.begin(), bytes.begin() + 32, 0);
    std::copy(name.begin(), name.end(), bytes.begin());
    return bytes;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(BasicProfileInfo, LengthAndFlagCountMatchTheByteMap) {
    EXPECT_EQ(BasicProfileInfo::GetPacketLength(), 480);
    // 6 general flags + 20 * 3 for keys + 4 * 5 for triggers + 3 * 6 for sticks + 2 * 6 for
    // sensors = 116. A smaller count would mean that two offsets coincide.
    EXPECT_EQ(flagOffsets().size(), 116u);
}

TEST(BasicProfileInfo, AValidImageRoundTripsByteForByte) {
    const Bytes bytes = fixture();
    BasicProfileInfo image(bytes);
    // The cursor stops right behind the last byte that was read.
    EXPECT_EQ(image.Cursor, 480);
    EXPECT_EQ(image.BasicModule->ProfileName, fixtureName);
    EXPECT_EQ(image.Serialize(), bytes);
}

TEST(BasicProfileInfo, FieldsSitWhereTheByteMapSays) {
    const Bytes bytes = fixture();
    BasicProfileInfo image(bytes);
    using Get = std::function<std::int32_t(const BasicProfileInfo&)>;
    // Each entry pairs an absolute offset with a getter. Flags convert to 0 or 1 through the int32
    // return type, which matches the fixture's flag bytes. The entries favour the first and last
    // fields of blocks, where a wrong width in front of them would show. Sensor blocks hold a map
    // module with one more flag, FlipZ at 436, which is reached through a cast to the derived
    // type.
    const std::vector<std::pair<std::size_t, Get>> fields{
        {32, [](auto& p) { return p.BasicModule->MotorModule->LeftMotorValue; }},
        {37, [](auto& p) { return p.BasicModule->MotorModule->RightTriggerMotorState; }},
        {38, [](auto& p) { return p.BasicModule->AudioModule->AudioEn; }},
        {39, [](auto& p) { return p.BasicModule->AudioModule->Volume; }},
        {42, [](auto& p) { return p.BasicModule->AudioModule->Sensitivity; }},
        {43, [](auto& p) { return p.BasicModule->ShiftModule->ShiftEn; }},
        {44, [](auto& p) { return p.BasicModule->ShiftModule->ShiftValue; }},
        {45, [](auto& p) { return p.BasicModule->ExtendModule->DpadDiagonalLockEn; }},
        {46, [](auto& p) { return p.BasicModule->ExtendModule->XInputABXYLayout; }},
        {47, [](auto& p) { return p.BasicModule->ExtendModule->SwitchABXYLayout; }},
        {48, [](auto& p) { return p.BasicModule->ExtendModule->PollingRateGear; }},
        {49, [](auto& p) { return p.BasicModule->ExtendModule->SensorQuickMode; }},
        {50, [](auto& p) { return p.BasicModule->ExtendModule->StickResolution; }},
        {51, [](auto& p) { return p.BasicModule->ExtendModule->Reservers.at(0); }},
        {63, [](auto& p) { return p.BasicModule->ExtendModule->Reservers.at(12); }},
        {64, [](auto& p) { return p.KeyProfiles.at(0)->TurboModule->TurboEnable; }},
        {65, [](auto& p) { return p.KeyProfiles.at(0)->TurboModule->TurboSpeed; }},
        {66, [](auto& p) { return p.KeyProfiles.at(0)->MapModule->MapEnable; }},
        {69, [](auto& p) { return p.KeyProfiles.at(0)->MapModule->MapValue3; }},
        {70, [](auto& p) { return p.KeyProfiles.at(0)->ToggleModule->ToggleEnable; }},
        {198, [](auto& p) { return p.KeyProfiles.at(19)->TurboModule->TurboSpeed; }},
        {205, [](auto& p) { return p.L2->TurboModule->TurboSpeed; }},
        {206, [](auto& p) { return p.L2->DeadModule->DeadEnable; }},
        {210, [](auto& p) { return p.L2->DeadModule->AntiBackDead; }},
        {211, [](auto& p) { return p.L2->MapModule->MapEnable; }},
        {214, [](auto& p) { return p.L2->MapModule->MapValue3; }},
        {215, [](auto& p) { return p.L2->ToggleModule->ToggleEnable; }},
        {216, [](auto& p) { return p.L2->QuickTriggerModule->Status; }},
        {218, [](auto& p) { return p.L2->QuickTriggerModule->EndValue; }},
        {219, [](auto& p) { return p.L2->LinearModule->Enable; }},
        {220, [](auto& p) { return p.L2->LinearModule->CurveType; }},
        {231, [](auto& p) { return p.L2->LinearModule->TargetData5; }},
        {233, [](auto& p) { return p.R2->TurboModule->TurboSpeed; }},
        {289, [](auto& p) { return p.RightPedal->TurboModule->TurboSpeed; }},
        {317, [](auto& p) { return p.Left->RawOutputEnable; }},
        {318, [](auto& p) { return p.Left->DeadModule->DeadEnable; }},
        {323, [](auto& p) { return p.Left->LinearModule->Enable; }},
        {336, [](auto& p) { return p.Left->StickMapModule->MapEnable; }},
        {338, [](auto& p) { return p.Left->StickMapModule->FlipY; }},
        {339, [](auto& p) { return p.Left->StickMapModule->AxisRatio; }},
        {347, [](auto& p) { return p.Left->StickMapModule->MapDeadValue; }},
        {411, [](auto& p) { return p.Wheel->StickMapModule->MapDeadValue; }},
        {412, [](auto& p) { return p.Aim->ActivateBehavior; }},
        {414, [](auto& p) { return p.Aim->ActivateAxis; }},
        {415, [](auto& p) { return p.Aim->DeadModule->DeadEnable; }},
        {420, [](auto& p) { return p.Aim->LinearModule->Enable; }},
        {433, [](auto& p) { return p.Aim->StickMapModule->MapEnable; }},
        {436, [](auto& p) { return dynamic_cast<const MotionMapModule&>(*p.Aim->StickMapModule).FlipZ; }},
        {437, [](auto& p) { return p.Aim->StickMapModule->AxisRatio; }},
        {445, [](auto& p) { return p.Aim->StickMapModule->MapDeadValue; }},
        {479, [](auto& p) { return p.Tilt->StickMapModule->MapDeadValue; }},
    };
    for (const auto& [offset, get] : fields) EXPECT_EQ(get(image), bytes[offset]) << "byte " << offset;

    ASSERT_EQ(image.KeyProfiles.size(), 20u);
    // Key names are not stored in the image; they are assigned by position from NORMAL_KEYS.
    for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(image.KeyProfiles[k]->KeyName, BasicProfileInfo::NORMAL_KEYS[k]);
    EXPECT_EQ(image.NORMAL_KEYS.front(), "Up");
    EXPECT_EQ(image.NORMAL_KEYS.back(), "FR2");
    EXPECT_EQ(image.L2->KeyName, "L2");
    EXPECT_EQ(image.RightPedal->KeyName, "RightPedal");
    EXPECT_EQ(image.Wheel->KeyName, "Wheel");
    // The pointer form of the cast gives null on a mismatch, so a plain stick map module in a
    // sensor block fails the check instead of throwing.
    EXPECT_NE(dynamic_cast<const MotionMapModule*>(image.Tilt->StickMapModule.get()), nullptr);
}

TEST(BasicProfileInfo, BytesThatDoNotComeBackUnchanged) {
    // Each case gives the bytes that are parsed and the bytes expected after serializing. A flag
    // is true only when its byte is exactly 1, so 2, 7 and 255 all come back as 0.
    struct Case {
        const char* what;
        Bytes stored;
        Bytes written;
    };
    const Bytes valid = fixture();
    // Works on a fresh copy for each call, so the cases do not affect one another.
    auto set = [&](std::size_t offset, std::uint8_t value) {
        Bytes bytes = valid;
        bytes[offset] = value;
        return bytes;
    };
    // The fixture name without its first letter. Trimming a leading character moves the rest to
    // the start of the field, so the written name shifts by one byte instead of keeping a gap.
    const Bytes nameTail = text("ro \xC3\x9C-1");
    const std::vector<Case> cases{
        {"flag byte 2 reads false", set(38, 2), set(38, 0)},
        {"flag byte 255 reads false", set(64 + 7 * 5, 255), set(64 + 7 * 5, 0)},
        {"trigger flag byte 2", set(204 + 15, 2), set(204 + 15, 0)},
        {"sensor flag byte 7", set(412 + 24, 7), set(412 + 24, 0)},
        {"stick first byte 0 is written as 1", set(316, 0), valid},
        {"stick first byte 200 is written as 1", set(380, 200), valid},
        {"ill-formed UTF-8 becomes U+FFFD", withName(valid, Bytes{0xFF, 'r', 'o'}),
         withName(valid, Bytes{0xEF, 0xBF, 0xBD, 'r', 'o'})},
        {"a leading NUL is trimmed", set(0, 0), withName(valid, nameTail)},
        {"a leading U+0001 is trimmed", set(0, 1), withName(valid, nameTail)},
        {"a trailing U+0001 is trimmed", set(fixtureName.size(), 1), valid},
        {"U+0001 then NULs at the end: both go", withName(valid, text("AB\x01")), withName(valid, text("AB"))},
    };
    for (const auto& c : cases) {
        BasicProfileInfo image(c.stored);
        EXPECT_EQ(image.Serialize(), c.written) << c.what;
    }
}

TEST(BasicProfileInfo, ProfileNameRules) {
    struct Case {
        const char* what;
        Bytes field;
        std::string name;
    };
    // Zero bytes at the end go first and U+0001 at the ends after that, with no second pass for
    // zeros. So 'A' 'B' 1 0 0 becomes "AB", while 'A' 'B' 0 1 keeps its NUL. Malformed UTF-8 turns
    // into U+FFFD: the two bytes left of a cut three-byte character give a single replacement.
    const std::vector<Case> cases{
        {"text followed by zero bytes", text("ABC"), "ABC"},
        {"all zero bytes", {}, ""},
        {"a NUL inside is kept", Bytes{'A', 0, 'B'}, std::string("A\0B", 3)},
        {"truncated character at the end", Bytes{'A', 0xE2, 0x82}, "A\xEF\xBF\xBD"},
        {"U+0001 on both ends", Bytes{1, 1, 'A', 1}, "A"},
        {"NUL then U+0001 at the end: the NUL stays", Bytes{'A', 'B', 0, 1}, std::string("AB\0", 3)},
    };
    for (const auto& c : cases) {
        BasicProfileInfo image(withName(fixture(), c.field));
        EXPECT_EQ(image.BasicModule->ProfileName, c.name) << c.what;
    }

    BasicProfileInfo image(fixture());
    // The new name is shorter than the fixture's 8 bytes, so leftovers of the old one would show.
    // Serializing also refreshes CustomData with the 32 bytes it wrote.
    image.BasicModule->ProfileName = "ABC";
    const Bytes written = image.Serialize();
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 32), withName(Bytes(32), text("ABC")));
    EXPECT_EQ(image.BasicModule->CustomData, withName(Bytes(32), text("ABC")));
}

TEST(BasicProfileInfo, ALongNameIsCutAtACharacterBoundary) {
    struct Case {
        const char* what;
        std::string name;
        Bytes field;
        std::string readBack;
    };
    const std::string euro = "\xE2\x82\xAC";
    std::string elevenEuros;
    for (int i = 0; i < 11; ++i) elevenEuros += euro;
    const std::string forty(40, 'x');
    // The limit counts bytes, not characters, and a character that does not fit whole is dropped.
    // Eleven three-byte characters take 33 bytes, so ten of them (30 bytes) stay and two zero
    // bytes follow. 30 letters plus a two-byte character fill the field exactly, but with a
    // four-byte character they would need 34, so just the letters remain.
    const std::vector<Case> cases{
        {"40 ASCII characters keep the first 32", forty, text(forty.substr(0, 32)), forty.substr(0, 32)},
        {"33 bytes of three-byte characters keep ten whole ones", elevenEuros, text(elevenEuros.substr(0, 30)),
         elevenEuros.substr(0, 30)},
        {"exactly 32 bytes", std::string(30, 'a') + "\xC3\x9C", text(std::string(30, 'a') + "\xC3\x9C"),
         std::string(30, 'a') + "\xC3\x9C"},
        {"a four-byte character across the end", std::string(30, 'a') + "\xF0\x9F\x8E\xAE", text(std::string(30, 'a')),
         std::string(30, 'a')},
    };
    for (const auto& c : cases) {
        BasicProfileInfo image(fixture());
        image.BasicModule->ProfileName = c.name;
        const Bytes written = image.Serialize();
        ASSERT_EQ(written.size(), 480u) << c.what;
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 32), withName(Bytes(32), c.field)) << c.what;
        // Parsing the result again shows that the cut leaves no partial character, which would
        // read back as U+FFFD.
        EXPECT_EQ(BasicProfileInfo(written).BasicModule->ProfileName, c.readBack) << c.what;
    }
}

TEST(BasicProfileInfo, StrictFieldsFailAndLowByteFieldsWrap) {
    BasicProfileInfo image(fixture());
    image.BasicModule->MotorModule->LeftMotorValue = 300;
    image.L2->LinearModule->TargetData5 = -1;
    const Bytes written = image.Serialize();
    // These fields keep only the low byte: 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(written[32], 44);
    EXPECT_EQ(written[231], 255);

    // These fields refuse a value outside 0..255 instead of wrapping it. The cases include both
    // sides of the range, with 256 as the first value too large and -1 as the first too small.
    const std::vector<std::pair<const char*, std::function<void(BasicProfileInfo&)>>> strict{
        {"TurboSpeed", [](auto& p) { p.KeyProfiles[3]->TurboModule->TurboSpeed = 300; }},
        {"PollingRateGear", [](auto& p) { p.BasicModule->ExtendModule->PollingRateGear = -1; }},
        {"MapValue2", [](auto& p) { p.R2->MapModule->MapValue2 = 256; }},
        {"FrontDead", [](auto& p) { p.Left->DeadModule->FrontDead = 1000; }},
        {"MapDeadValue", [](auto& p) { p.Tilt->StickMapModule->MapDeadValue = 999; }},
        {"ActivateKey", [](auto& p) { p.Aim->ActivateKey = 256; }},
    };
    for (const auto& [field, change] : strict) {
        // A new image for each case, so the one changed field is the only possible cause of the
        // exception.
        BasicProfileInfo overflowing(fixture());
        change(overflowing);
        try {
            overflowing.Serialize();
            ADD_FAILURE() << field << " was written";
        } catch (const OverflowException& error) {
            // The message must begin with the field's name; searching from position 0 only accepts
            // a match at the start.
            EXPECT_EQ(std::string(error.what()).rfind(field, 0), 0u) << error.what();
        }
    }
}

TEST(BasicProfileInfo, LengthsOfBytesAndLists) {
    Bytes shortImage = fixture();
    // One byte short is already an error; there is no filling up with defaults.
    shortImage.pop_back();
    EXPECT_THROW(BasicProfileInfo{shortImage}, IndexOutOfRangeException);
    EXPECT_THROW(BasicProfileInfo{Bytes{}}, IndexOutOfRangeException);

    Bytes longImage = fixture();
    // Bytes beyond 480 are ignored on reading and are not written back.
    longImage.push_back(9);
    BasicProfileInfo parsed(longImage);
    EXPECT_EQ(parsed.Cursor, 480);
    EXPECT_EQ(parsed.Serialize(), fixture());

    BasicProfileInfo fewer(fixture());
    // The writer takes exactly 20 keys by index. With 19 it runs past the end of the list and
    // throws, while a 21st key is left out without an error.
    fewer.KeyProfiles.pop_back();
    EXPECT_THROW(fewer.Serialize(), IndexOutOfRangeException);

    BasicProfileInfo more(fixture());
    more.KeyProfiles.push_back(more.KeyProfiles.front());
    EXPECT_EQ(more.Serialize(), fixture());

    BasicProfileInfo reserves(fixture());
    // The reserve area is 13 bytes in a normal image. A shorter list is padded with zeros to 13,
    // but a longer one is written in full: 15 bytes make the image 482 long and push each later
    // block back by two.
    reserves.BasicModule->ExtendModule->Reservers = Bytes(15, 3);
    EXPECT_EQ(reserves.Serialize().size(), 482u);
    reserves.BasicModule->ExtendModule->Reservers = {3};
    const Bytes padded = reserves.Serialize();
    EXPECT_EQ(Bytes(padded.begin() + 51, padded.begin() + 64), (Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BasicProfileInfo, AnImageBuiltInMemoryNeedsEveryModule) {
    // A default-constructed image has neither keys nor modules. Serializing reports the first
    // absent module by name rather than dereferencing null.
    BasicProfileInfo empty;
    EXPECT_TRUE(empty.KeyProfiles.empty());
    EXPECT_EQ(ExtendModule().Reservers, Bytes(13, 0));
    try {
        empty.Serialize();
        FAIL() << "an image without modules was written";
    } catch (const InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "BasicModule is absent, so the image cannot be written");
    }

    BasicProfileInfo image(fixture());
    // The check also reaches modules nested inside a block, not just the blocks themselves.
    image.Wheel->LinearModule.reset();
    EXPECT_THROW(image.Serialize(), InvalidOperationException);
}
