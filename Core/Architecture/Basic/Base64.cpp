/*
 * Turns bytes into padded Base64 text and back. Encoding treats three bytes as one 24-bit group
 * and writes it as four letters of six bits. Decoding first counts the characters that matter and
 * the padding, then gathers six bits per letter and gives out three bytes for each full group.
 * Malformed text ends in a FormatException, never in partial bytes.
 */
#include "Core/Architecture/Basic/Base64.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <array>

namespace Dravin::Architecture::Basic {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The alphabet inverted at compile time, so both directions share one definition: 'A' gives 0, '/'
// gives 63, and a byte outside the alphabet gives -1.
constexpr std::array<std::int8_t, 256> values = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

// The white space the platform's Base64 reader passes over anywhere in the text, so that a
// text wrapped or padded by an editor or a chat still reads.
constexpr bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void refuse(const std::string& why) { throw FormatException("The text is not Base64: " + why); }

}  // namespace

std::string Base64::Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes need 8 characters.
    text.reserve(4 * ((bytes.size() + 2) / 3));
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) text.push_back(alphabet[(group >> shift) & 0x3F]);
    }
    // One or two bytes are left over, and the missing ones count as zero bits. The single byte
    // 0x4D becomes "TQ==".
    if (const std::size_t left = bytes.size() - i; left > 0) {
        const std::uint32_t group = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
        text.push_back(alphabet[(group >> 18) & 0x3F]);
        text.push_back(alphabet[(group >> 12) & 0x3F]);
        text.push_back(left == 2 ? alphabet[(group >> 6) & 0x3F] : '=');
        text.push_back('=');
    }
    return text;
}

std::string Base64::Encode(std::string_view bytes) {
    return Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> Base64::Decode(std::string_view text) {
    std::size_t length = 0;
    for (const char c : text) length += isSkipped(c) ? 0 : 1;
    if (length % 4 != 0) {
        refuse("its length " + std::to_string(length) + " without blanks and line breaks is not a multiple of 4");
    }
    std::size_t padding = 0;
    // Counts at most two "=" from the end. One that stands further forward stays in the data and
    // is refused below, because the table holds -1 for it.
    for (std::size_t i = text.size(); i > 0 && padding < 2; --i) {
        if (isSkipped(text[i - 1])) continue;
        if (text[i - 1] != '=') break;
        ++padding;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length / 4 * 3);
    std::uint32_t group = 0;
    int filled = 0;
    std::size_t read = 0;
    // Stops after the last data letter, so the counted padding is never looked up.
    for (std::size_t i = 0; i < text.size() && read < length - padding; ++i) {
        if (isSkipped(text[i])) continue;
        ++read;
        const auto value = values[static_cast<unsigned char>(text[i])];
        if (value < 0) refuse("it holds a character outside its alphabet at " + std::to_string(i));
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++filled == 4) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            filled = 0;
        }
    }
    // A single left-over letter cannot occur: the length is a multiple of 4 and the padding is at
    // most 2. Two letters carry 12 bits for one byte, so the low four must be zero: "TQ==" gives
    // 0x4D, while "TR==" is refused.
    if (filled == 2) {
        if ((group & 0xF) != 0) refuse("its last character has bits the padding drops");
        bytes.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (filled == 3) {
        // Three letters carry 18 bits for two bytes, which leaves two bits that must be zero.
        if ((group & 0x3) != 0) refuse("its last character has bits the padding drops");
        bytes.push_back(static_cast<std::uint8_t>(group >> 10));
        bytes.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return bytes;
}

}  // namespace Dravin::Architecture::Basic
