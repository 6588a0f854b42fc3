/*
 * Escapes text byte by byte in one pass, so that it stays on one log line. The input is first cut
 * to the size limit, then each character is copied or replaced by a visible escape, and a note on
 * the bytes left out ends a shortened text.
 */
#include "Core/Architecture/Logger/UntrustedText.h"

#include "Core/Architecture/Basic/Utf8.h"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <span>

namespace Dravin::Architecture::Logger {

namespace {

bool isEscapedCharacter(char32_t codePoint) {
    return (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029;
}

}  // namespace

std::string UntrustedText::ForLog(std::string_view text) {
    const auto all = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Cutting on a boundary keeps a character that straddles the limit from being split and logged
    // as stray bytes.
    const auto bytes = all.first(Basic::Utf8::BoundaryAtOrBefore(all, MaxLogBytes));
    std::string line;
    line.reserve(bytes.size() + 32);
    auto out = std::back_inserter(line);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t byte = bytes[i];
        if (byte == '\r') {
            line += "\\r";
            ++i;
        } else if (byte == '\n') {
            line += "\\n";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            fmt::format_to(out, "\\x{:02X}", byte);
            ++i;
        } else if (byte < 0x80) {
            line += static_cast<char>(byte);
            ++i;
        } else if (const std::size_t length = Basic::Utf8::CharacterLength(bytes, i); length == 0) {
            // Only this one byte is escaped and reading resumes at the next, so a valid character
            // after a bad byte survives: FF 41 gives \xFF and then A.
            fmt::format_to(out, "\\x{:02X}", byte);
            ++i;
        } else {
            const char32_t codePoint = Basic::Utf8::CodePointAt(bytes, i, length);
            if (isEscapedCharacter(codePoint)) {
                fmt::format_to(out, "\\u{:04X}", static_cast<std::uint32_t>(codePoint));
            } else {
                line.append(reinterpret_cast<const char*>(bytes.data() + i), length);
            }
            i += length;
        }
    }
    // For 70000 ASCII bytes, 65536 are kept and the note says 4464.
    if (bytes.size() < text.size()) {
        fmt::format_to(out, "… [{} bytes left out]", text.size() - bytes.size());
    }
    return line;
}

}  // namespace Dravin::Architecture::Logger
