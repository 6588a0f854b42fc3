#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Architecture::Basic {

// Texts to bytes and back in a text encoding named as the platform names it (despite the
// name, no hexadecimal is involved); see TextEncoding for the names and the characters an
// encoding cannot hold. Another name is refused with ArgumentException.
class HexHelper {
public:
    static std::vector<std::uint8_t> StrToByte(std::string_view text, std::string_view encoding);
    static std::string ByteToStr(std::span<const std::uint8_t> bytes, std::string_view encoding);
};

}  // namespace Dravin::Architecture::Basic
