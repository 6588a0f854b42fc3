#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Architecture::Basic {

// UTF-8 as the profile images store text. Bytes from a controller may hold anything, so
// decoding never fails: each maximal ill-formed subsequence becomes one U+FFFD.
class Utf8 {
public:
    // U+FFFD, what stands for bytes that are not UTF-8.
    static constexpr std::string_view Replacement = "\xEF\xBF\xBD";

    // The bytes as well-formed UTF-8 text; NUL bytes stay NUL characters.
    static std::string Decode(std::span<const std::uint8_t> bytes);
    // Appends the bytes to `text` as Decode gives them, without a text of their own.
    static void AppendDecoded(std::string& text, std::span<const std::uint8_t> bytes);

    // The text's bytes, with any ill-formed part replaced by U+FFFD, so what is stored is
    // always well-formed.
    static std::vector<std::uint8_t> Encode(std::string_view text);

    // The length of the well-formed UTF-8 `text` in UTF-16 code units, as the page counts
    // a string's length.
    static std::size_t Utf16Length(std::string_view text);

    // The largest length not above `limit` that ends on a character boundary of the
    // well-formed UTF-8 `bytes`, so cutting there never splits a character. In ill-formed
    // bytes it never goes back more than one character's length.
    static std::size_t BoundaryAtOrBefore(std::span<const std::uint8_t> bytes, std::size_t limit);

    // The length of the well-formed character that starts at `at` of `bytes` (1 to 4), or
    // 0 when the byte there opens none.
    static std::size_t CharacterLength(std::span<const std::uint8_t> bytes, std::size_t at);

    // What starts at `at` of `bytes` (before their end): a well-formed character, or the
    // maximal ill-formed subpart (at least one byte) that one U+FFFD stands for.
    struct Piece {
        std::size_t Length;
        bool WellFormed;
    };
    static Piece PieceAt(std::span<const std::uint8_t> bytes, std::size_t at);

    // The code point of the well-formed character of `length` bytes (CharacterLength) that
    // starts at `at` of `bytes`.
    static char32_t CodePointAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length);

    // Appends `codePoint` (a scalar value: at most U+10FFFF, no surrogate) to `text`.
    static void Append(std::string& text, char32_t codePoint);
};

}  // namespace Dravin::Architecture::Basic
