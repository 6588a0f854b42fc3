#include "Core/Architecture/Basic/Utf8.h"

namespace Dravin::Architecture::Basic {

namespace {

// Length of the well-formed sequence a lead byte opens, and the range its second byte
// must lie in (the later bytes are always 80..BF); 0 for a byte that cannot lead.
struct Lead {
    std::size_t length;
    std::uint8_t secondLow;
    std::uint8_t secondHigh;
};

Lead leadOf(std::uint8_t byte) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The bytes from `at` that still fit the well-formed sequence the byte there opens: its
// whole length when it is complete, fewer at a break (the maximal ill-formed subpart), and
// 0 for a byte that cannot lead.
std::size_t fittingBytes(std::span<const std::uint8_t> bytes, std::size_t at, const Lead& lead) {
    if (lead.length == 0) return 0;
    std::size_t taken = 1;
    while (taken < lead.length && at + taken < bytes.size()) {
        const std::uint8_t next = bytes[at + taken];
        const bool fits = taken == 1 ? next >= lead.secondLow && next <= lead.secondHigh : next >= 0x80 && next <= 0xBF;
        if (!fits) break;
        ++taken;
    }
    return taken;
}

}  // namespace

std::string Utf8::Decode(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    AppendDecoded(text, bytes);
    return text;
}

void Utf8::AppendDecoded(std::string& text, std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto piece = PieceAt(bytes, i);
        if (piece.WellFormed) {
            text.append(reinterpret_cast<const char*>(bytes.data() + i), piece.Length);
        } else {
            text += Replacement;
        }
        i += piece.Length;
    }
}

std::vector<std::uint8_t> Utf8::Encode(std::string_view text) {
    const std::string wellFormed = Decode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return {wellFormed.begin(), wellFormed.end()};
}

std::size_t Utf8::BoundaryAtOrBefore(std::span<const std::uint8_t> bytes, std::size_t limit) {
    if (limit >= bytes.size()) return bytes.size();
    const auto continues = [&](std::size_t at) { return (bytes[at] & 0xC0) == 0x80; };
    // A character has at most three continuation bytes; a longer run is ill-formed text,
    // cut where the limit falls.
    std::size_t cut = limit;
    while (cut > 0 && limit - cut < 3 && continues(cut)) --cut;
    return continues(cut) ? limit : cut;
}

std::size_t Utf8::CharacterLength(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at >= bytes.size()) return 0;
    const Lead lead = leadOf(bytes[at]);
    return fittingBytes(bytes, at, lead) == lead.length ? lead.length : 0;
}

Utf8::Piece Utf8::PieceAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    const Lead lead = leadOf(bytes[at]);
    const std::size_t taken = fittingBytes(bytes, at, lead);
    // A break ends the maximal subpart; a byte that cannot lead is one by itself.
    if (taken == 0) return {1, false};
    return {taken, taken == lead.length};
}

std::size_t Utf8::Utf16Length(std::string_view text) {
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if ((byte & 0xC0) != 0x80) ++length;  // each character's first byte
        if (byte >= 0xF0) ++length;           // beyond the basic plane: a surrogate pair
    }
    return length;
}

char32_t Utf8::CodePointAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
    const std::uint8_t lead = bytes[at];
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (bytes[at + k] & 0x3F);
    return point;
}

void Utf8::Append(std::string& text, char32_t codePoint) {
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

}  // namespace Dravin::Architecture::Basic
