/*
 * Formats bytes as hexadecimal pairs joined by dashes.
 */
#include "Core/Architecture/Basic/BitConverter.h"

#include <fmt/format.h>

namespace Dravin::Architecture::Basic {

std::string BitConverter::ToString(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Two digits and a dash per byte, one character more than needed.
    text.reserve(bytes.size() * 3);
    for (const auto byte : bytes) {
        if (!text.empty()) text += '-';
        text += fmt::format("{:02X}", byte);
    }
    return text;
}

}  // namespace Dravin::Architecture::Basic
