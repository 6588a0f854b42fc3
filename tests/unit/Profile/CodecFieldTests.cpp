/*
 * Builds small models whose Layout lists their fields in image order, then checks what parsing
 * takes from a byte image and what Serialize puts back. Constructing from bytes fills the members;
 * most tests then change a member and serialize again. The number kinds differ in how they treat a
 * value that doesn't fit: they keep its low bits, clamp it or throw. Byte runs and lists can also
 * change how long the output is.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Codec/BytesField.h"
#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/ModuleListField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/Codec/WrittenAsField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace Dravin::Profile::Templates;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::OverflowException;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The wider and clamped kinds the later images need, declared the way they will be.
class Pair final : public ReversibleModel<Pair> {
public:
    Pair() = default;
    // Parse runs in this body, not in the base constructor, because the default member
    // initializers run after the base is built and would set A and B back to 0.
    explicit Pair(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }
    std::int32_t A = 0;
    std::int32_t B = 0;
    static constexpr auto Layout() {
        return Codec::Fields(Codec::LowByte("A", &Pair::A), Codec::LowByte("B", &Pair::B));
    }
};

class Sample final : public ReversibleModel<Sample> {
public:
    Sample() = default;
    explicit Sample(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::int32_t Wide = 0;
    std::int32_t Hue = 0;
    std::int32_t Level = 0;
    bool Always = false;
    Bytes Reserve;
    Bytes Raw;
    std::vector<std::shared_ptr<Pair>> Pairs;

    static constexpr auto Layout() {
        // The order here fixes the offsets: Wide 0, Hue 2, Level 4, Always 5, Reserve 6, Raw 9,
        // Pairs 11. The writing cases below rely on these numbers.
        return Codec::Fields(Codec::BigEndian16("Wide", &Sample::Wide), Codec::ClampedBigEndian16("Hue", &Sample::Hue),
                             Codec::ClampedByte("Level", &Sample::Level),
                             Codec::WrittenAs(Codec::Flag(&Sample::Always), 1), Codec::Reserve(&Sample::Reserve, 3),
                             Codec::RawBytes(&Sample::Raw, 2),
                             Codec::ModuleList("Pairs", &Sample::Pairs, 2, Codec::ListWrite::AsHeld));
    }
};
// 2 + 2 + 1 + 1 + 3 + 2 bytes plus two pairs of 2 make 15. It is the declared length; an instance
// holding longer or shorter sequences can serialize to another size.
static_assert(Sample::GetPacketLength() == 15);

const Bytes sampleBytes{0x03, 0xE8, 0x01, 0x68, 0x80, 0x00, 9, 8, 7, 6, 5, 1, 2, 3, 4};

}  // namespace

TEST(CodecFields, ReadAndWriteBackTheSameBytes) {
    Sample sample(sampleBytes);
    EXPECT_EQ(sample.Wide, 1000);
    EXPECT_EQ(sample.Hue, 360);
    EXPECT_EQ(sample.Level, 128);
    EXPECT_FALSE(sample.Always);
    EXPECT_EQ(sample.Reserve, (Bytes{9, 8, 7}));
    // A wrong count must stop the test here, since Pairs[1] below would index past the end.
    ASSERT_EQ(sample.Pairs.size(), 2u);
    EXPECT_EQ(sample.Pairs[1]->B, 4);
    EXPECT_EQ(sample.Cursor, 15);

    Bytes expected = sampleBytes;
    expected[5] = 1;  // written as 1 whatever it read
    EXPECT_EQ(sample.Serialize(), expected);
}

TEST(CodecFields, WritingRulesPerKind) {
    struct Case {
        const char* what;
        std::function<void(Sample&)> change;
        std::size_t offset;
        Bytes written;
    };
    // 70000 is 0x11170: the plain 16-bit kind drops the top bit and writes 0x1170, while the
    // clamped kind writes 0xFFFF.
    const std::vector<Case> cases{
        {"16-bit keeps the low 16 bits", [](Sample& s) { s.Wide = 70000; }, 0, {0x11, 0x70}},
        {"16-bit of -1", [](Sample& s) { s.Wide = -1; }, 0, {0xFF, 0xFF}},
        {"clamped 16-bit above", [](Sample& s) { s.Hue = 70000; }, 2, {0xFF, 0xFF}},
        {"clamped 16-bit below", [](Sample& s) { s.Hue = -5; }, 2, {0x00, 0x00}},
        {"clamped byte above", [](Sample& s) { s.Level = 300; }, 4, {0xFF}},
        {"clamped byte below", [](Sample& s) { s.Level = -1; }, 4, {0x00}},
        {"fixed byte", [](Sample& s) { s.Always = false; }, 5, {1}},
        {"short reserve padded", [](Sample& s) { s.Reserve = {4}; }, 6, {4, 0, 0}},
    };
    for (const auto& c : cases) {
        // Parsed anew for each case, so one change can't carry over into the next.
        Sample sample(sampleBytes);
        c.change(sample);
        const Bytes out = sample.Serialize();
        ASSERT_EQ(out.size(), sampleBytes.size()) << c.what;
        EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(c.offset),
                        out.begin() + static_cast<std::ptrdiff_t>(c.offset + c.written.size())),
                  c.written)
            << c.what;
    }
}

TEST(CodecFields, HeldSequencesChangeTheLength) {
    Sample sample(sampleBytes);
    // Reserve is padded when short but not cut when long, and an emptied Raw adds nothing: 6 + 5 +
    // 0 + 3 * 2 = 17.
    sample.Reserve = {1, 2, 3, 4, 5};
    sample.Raw = {};
    sample.Pairs.push_back(std::make_shared<Pair>());
    // Two more reserve bytes, two fewer raw bytes, one more pair.
    EXPECT_EQ(sample.Serialize().size(), 17u);
}

TEST(CodecFields, AbsentModulesFailTheWriteNamingThem) {
    Sample sample(sampleBytes);
    // The list still has two entries, one of them null. The write throws instead of skipping it or
    // filling in zeros.
    sample.Pairs[0].reset();
    try {
        sample.Serialize();
        FAIL() << "an absent entry was written";
    } catch (const InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "entry 0 of Pairs is absent, so the image cannot be written");
    }
}

TEST(CodecFields, StrictNumbersFailOutsideTheirRange) {
    struct OneByte final : ReversibleModel<OneByte> {
        std::int32_t Value = 0;
        static constexpr auto Layout() { return Codec::Fields(Codec::Strict("Value", &OneByte::Value)); }
    };
    OneByte strict;
    for (const std::int32_t fits : {0, 255}) {
        strict.Value = fits;
        EXPECT_EQ(strict.Serialize(), Bytes{static_cast<std::uint8_t>(fits)});
    }
    // Cut to a byte, 256 would become 0 and -1 would become 255; the strict kind refuses both.
    for (const std::int32_t overflows : {256, -1, INT32_MIN}) {
        strict.Value = overflows;
        EXPECT_THROW(strict.Serialize(), OverflowException) << overflows;
    }
    strict.Value = 300;
    try {
        strict.Serialize();
    } catch (const OverflowException& error) {
        EXPECT_STREQ(error.what(), "Value is 300, which does not fit the field's range 0..255");
    }
}
