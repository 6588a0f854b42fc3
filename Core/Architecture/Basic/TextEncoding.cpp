/*
 * Converts between the program's UTF-8 text and bytes in a named encoding. ByName maps a name to a
 * form, and GetBytes and GetString branch on that form. UTF-8 goes straight to the Utf8 helpers;
 * the other forms are encoded by way of code points, so they work on whole characters and not on
 * the bytes of the text. What a form cannot express is substituted and not reported; only an
 * unknown name throws.
 */
#include "Core/Architecture/Basic/TextEncoding.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Utf8.h"

#include <array>

namespace Dravin::Architecture::Basic {

namespace {

constexpr char32_t replacement = 0xFFFD;

// The platform's names of the encodings, in lower case.
constexpr std::array<std::string_view, 11> asciiNames{
    "us-ascii", "us",     "ascii",    "ansi_x3.4-1968", "ansi_x3.4-1986",  "cp367",
    "csascii",  "ibm367", "iso-ir-6", "iso646-us",      "iso_646.irv:1991"};
constexpr std::array<std::string_view, 10> latin1Names{"iso-8859-1", "iso8859-1",  "iso_8859-1", "iso_8859-1:1987",
                                                       "iso-ir-100", "l1",         "latin1",     "ibm819",
                                                       "cp819",      "csisolatin1"};
constexpr std::array<std::string_view, 6> utf8Names{
    "utf-8", "utf8", "unicode-1-1-utf-8", "unicode-2-0-utf-8", "x-unicode-1-1-utf-8", "x-unicode-2-0-utf-8"};
// The names that state no byte order stand here, so they mean little-endian.
constexpr std::array<std::string_view, 5> utf16LittleEndianNames{"utf-16", "utf-16le", "unicode", "ucs-2",
                                                                 "iso-10646-ucs-2"};
constexpr std::array<std::string_view, 2> utf16BigEndianNames{"utf-16be", "unicodefffe"};

// Compares whole names and ignores only case: "UTF8" is found, but a name with spaces around it is
// not.
template <std::size_t N>
bool isNamed(const std::array<std::string_view, N>& known, std::string_view name) {
    for (const std::string_view candidate : known) {
        if (AsciiText::EqualsIgnoringCase(candidate, name)) return true;
    }
    return false;
}

// The characters of a text, an ill-formed part of it as U+FFFD.
std::u32string codePointsOf(std::string_view text) {
    // The walk below trusts the lengths it reads, so the text is first brought into well-formed
    // UTF-8.
    const std::vector<std::uint8_t> wellFormed = Utf8::Encode(text);
    std::u32string points;
    // A character takes at least one byte, so the byte count is an upper bound and the string
    // never grows again.
    points.reserve(wellFormed.size());
    for (std::size_t i = 0; i < wellFormed.size();) {
        const std::size_t length = Utf8::CharacterLength(wellFormed, i);
        points.push_back(Utf8::CodePointAt(wellFormed, i, length));
        i += length;
    }
    return points;
}

// One byte per character up to `highest`, '?' for the others.
std::vector<std::uint8_t> singleBytes(std::string_view text, char32_t highest) {
    std::vector<std::uint8_t> bytes;
    for (const char32_t point : codePointsOf(text)) {
        // Substitution is per character: with a highest of 0x7F, U+00E9 becomes a single '?'
        // although it takes two bytes in UTF-8.
        bytes.push_back(point <= highest ? static_cast<std::uint8_t>(point) : std::uint8_t{'?'});
    }
    return bytes;
}

// A byte up to the limit is its own code point, so 0xE9 under a limit of 0xFF becomes U+00E9. A
// '?' put in by singleBytes stays a '?', so such a round trip loses the character.
std::string singleByteText(std::span<const std::uint8_t> bytes, char32_t highest) {
    std::string text;
    for (const std::uint8_t byte : bytes) Utf8::Append(text, byte <= highest ? char32_t{byte} : char32_t{'?'});
    return text;
}

// Writes no byte order mark. U+20AC becomes 20 AC in big-endian order and AC 20 in little-endian.
std::vector<std::uint8_t> utf16Bytes(std::string_view text, bool bigEndian) {
    std::vector<std::uint8_t> bytes;
    const auto unit = [&](char32_t value) {
        const auto high = static_cast<std::uint8_t>(value >> 8);
        const auto low = static_cast<std::uint8_t>(value);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    };
    for (const char32_t point : codePointsOf(text)) {
        if (point < 0x10000) {
            unit(point);
        } else {
            // Above U+FFFF the offset from 0x10000 is split into two halves of ten bits. U+1F600
            // has the offset 0xF600, whose upper half 0x3D gives 0xD83D and lower half 0x200 gives
            // 0xDE00.
            unit(0xD800 + ((point - 0x10000) >> 10));
            unit(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return bytes;
}

// Treats a byte order mark like any other unit: it neither changes the byte order nor is dropped,
// but stays in the text as U+FEFF.
std::string utf16Text(std::span<const std::uint8_t> bytes, bool bigEndian) {
    std::string text;
    const auto unitAt = [&](std::size_t i) -> char32_t {
        return bigEndian ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i];
    };
    // Rounds down, so a last odd byte is left out of the loop and unitAt never reads past the end.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t u = 0; u < units; ++u) {
        const char32_t unit = unitAt(2 * u);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && u + 1 < units) {
            const char32_t next = unitAt(2 * (u + 1));
            // The second unit is consumed only when it completes the pair. Otherwise the loop
            // looks at it again on its own, so a lone high surrogate does not swallow the
            // character after it.
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Undoes the split in utf16Bytes: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200,
                // which is U+1F600.
                Utf8::Append(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++u;
                continue;
            }
        }
        // A low surrogate that gets here had no high one before it, since those of pairs were
        // skipped above.
        Utf8::Append(text, high || low ? replacement : unit);
    }
    // The odd byte is half a unit and shows as one replacement character at the end.
    if (bytes.size() % 2 != 0) Utf8::Append(text, replacement);
    return text;
}

}  // namespace

// No name stands in two lists, so the order of the tests does not affect the result. An empty name
// matches none and throws.
TextEncoding TextEncoding::ByName(std::string_view name) {
    if (isNamed(asciiNames, name)) return TextEncoding(Form::Ascii);
    if (isNamed(latin1Names, name)) return TextEncoding(Form::Latin1);
    if (isNamed(utf8Names, name)) return TextEncoding(Form::Utf8);
    if (isNamed(utf16LittleEndianNames, name)) return TextEncoding(Form::Utf16LittleEndian);
    if (isNamed(utf16BigEndianNames, name)) return TextEncoding(Form::Utf16BigEndian);
    throw ArgumentException("The text encoding \"" + std::string(name) +
                                "\" is not known; known are ASCII, Latin-1, UTF-8 and UTF-16 in either byte order",
                            "encoding");
}

std::vector<std::uint8_t> TextEncoding::GetBytes(std::string_view text) const {
    if (form_ == Form::Utf8) return Utf8::Encode(text);
    if (form_ == Form::Ascii || form_ == Form::Latin1) return singleBytes(text, highestSingleByte(form_));
    // Whatever is not handled above is taken for UTF-16, and for little-endian unless it is the
    // big-endian form. A further form needs its own branch before this line, and likewise in
    // GetString.
    return utf16Bytes(text, form_ == Form::Utf16BigEndian);
}

std::string TextEncoding::GetString(std::span<const std::uint8_t> bytes) const {
    if (form_ == Form::Utf8) return Utf8::Decode(bytes);
    if (form_ == Form::Ascii || form_ == Form::Latin1) return singleByteText(bytes, highestSingleByte(form_));
    return utf16Text(bytes, form_ == Form::Utf16BigEndian);
}

}  // namespace Dravin::Architecture::Basic
