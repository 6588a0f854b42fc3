/*
 * Checks how bytes become well-formed text and back, and how positions in UTF-8 are measured.
 * Decoding and encoding put U+FFFD in place of what is ill-formed and do not fail. The position
 * functions find where a character starts, how many bytes it has and how many UTF-16 units a text
 * takes, also inside damaged bytes and at or past the end.
 */
#include "Core/Architecture/Basic/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Dravin::Architecture::Basic::Utf8;
using Bytes = std::vector<std::uint8_t>;

namespace {

const std::string fffd = "\xEF\xBF\xBD";

std::string decode(const Bytes& bytes) { return Utf8::Decode(bytes); }

}  // namespace

TEST(Utf8, EachMaximalIllFormedSubpartBecomesOneReplacement) {
    // In the first case F1 80 80 and E1 80 are beginnings of longer characters and give one
    // replacement each, as does the lone C2; after 'b' the stray continuation bytes count singly.
    // ED A0 80 gives three, because A0 may not follow ED: the lead is replaced alone and the two
    // bytes left over start nothing.
    const std::vector<std::pair<Bytes, std::string>> cases{
        {{0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
        {{0xED, 0xA0, 0x80}, fffd + fffd + fffd},  // an encoded surrogate
        {{0xC0, 0xAF}, fffd + fffd},               // an overlong form
        {{0xE0, 0x80, 0x41}, fffd + fffd + "A"},
        {{0xF4, 0x90, 0x80, 0x80}, fffd + fffd + fffd + fffd},  // beyond U+10FFFF
        {{0xFF, 0xFE}, fffd + fffd},
        {{0x41, 0xE2, 0x82}, "A" + fffd},  // cut off at the end
        {{0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x8E, 0xAE}, "\xE2\x82\xAC\xF0\x9F\x8E\xAE"},
        {{0x00, 0x41, 0x00}, std::string("\0A\0", 3)},
        {{}, ""},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(decode(bytes), text) << testing::PrintToString(bytes);
}

TEST(Utf8, EncodingStoresOnlyWellFormedText) {
    EXPECT_EQ(Utf8::Encode("A\xC3\x9C"), (Bytes{0x41, 0xC3, 0x9C}));
    EXPECT_EQ(Utf8::Encode("A\xC3"), (Bytes{0x41, 0xEF, 0xBF, 0xBD}));
}

TEST(Utf8, BoundariesNeverSplitACharacter) {
    const Bytes text{0x61, 0xC3, 0xA9, 0xF0, 0x9F, 0x8E, 0xAE};  // "aé🎮"
    // Limit 2 falls inside the two-byte character at 1 and goes back to it; 4 and 6 go back to the
    // four-byte character at 3. A limit beyond the end, 50, becomes the size, 7.
    const std::vector<std::pair<std::size_t, std::size_t>> cases{{0, 0}, {1, 1}, {2, 1}, {3, 3},
                                                                 {4, 3}, {6, 3}, {7, 7}, {50, 7}};
    for (const auto& [limit, cut] : cases) EXPECT_EQ(Utf8::BoundaryAtOrBefore(text, limit), cut) << limit;
}

TEST(Utf8, Utf16LengthCountsSurrogatePairsAsTwo) {
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"", 0}, {"abc", 3}, {"a\xC3\xA9", 2}, {"\xE4\xB8\xAD\xE6\x96\x87", 2}, {"\xF0\x9F\x8E\xAE!", 3}};
    for (const auto& [text, length] : cases) EXPECT_EQ(Utf8::Utf16Length(text), length) << text;
}

TEST(Utf8, CharacterLengthIsZeroWhereNoWellFormedCharacterStarts) {
    const Bytes text{0x61, 0xC3, 0xA9, 0xF0, 0x9F, 0x8E, 0xAE, 0x80, 0xE2, 0x82, 0xED, 0xA0, 0x80, 0xC2};
    // Zero comes back inside a character (2, 4), at a stray continuation byte (7), where the next
    // byte does not continue the character (8), at an encoded surrogate (10), at a lead byte that
    // ends the text (13), and at the size itself (14).
    const std::vector<std::pair<std::size_t, std::size_t>> cases{{0, 1}, {1, 2}, {2, 0},  {3, 4},  {4, 0},
                                                                 {7, 0}, {8, 0}, {10, 0}, {13, 0}, {14, 0}};
    for (const auto& [at, length] : cases) EXPECT_EQ(Utf8::CharacterLength(text, at), length) << at;
}

TEST(Utf8, InIllFormedBytesABoundaryGoesBackNoFurtherThanACharacter) {
    const Bytes continuations(10, 0x80);
    const std::vector<std::pair<std::size_t, std::size_t>> cases{{0, 0}, {2, 2}, {5, 5}, {9, 9}};
    for (const auto& [limit, cut] : cases) EXPECT_EQ(Utf8::BoundaryAtOrBefore(continuations, limit), cut) << limit;
    // The lead E2 claims bytes 1 to 3, so limit 3 is inside that character and goes back to 1.
    // Byte 5 is beyond it and belongs to no character, so the limit stays.
    const Bytes afterLead{0x61, 0xE2, 0x80, 0x80, 0x80, 0x80};
    EXPECT_EQ(Utf8::BoundaryAtOrBefore(afterLead, 3), 1u);
    EXPECT_EQ(Utf8::BoundaryAtOrBefore(afterLead, 5), 5u);
}
