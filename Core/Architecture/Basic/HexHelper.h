#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Architecture::Basic {

// Texts to bytes and back in a named text encoding (despite the name, no hexadecimal is
// involved). Only "UTF-8" is known; another name is refused with ArgumentException.
class HexHelper {
public:
    static std::vector<std::uint8_t> StrToByte(std::string_view text, std::string_view encoding);
    // Bytes that are not UTF-8 become U+FFFD.
    static std::string ByteToStr(std::span<const std::uint8_t> bytes, std::string_view encoding);
};

}  // namespace Dravin::Architecture::Basic
