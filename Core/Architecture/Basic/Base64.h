#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Architecture::Basic {

// Standard Base64 with padding.
class Base64 {
public:
    static std::string Encode(std::span<const std::uint8_t> bytes);
    static std::string Encode(std::string_view bytes);
    // Spaces, tabs, carriage returns and line feeds are skipped wherever they stand; of
    // the rest, only the 64 letters, a length that is a multiple of 4 and at most two "="
    // at the end. Throws FormatException otherwise.
    static std::vector<std::uint8_t> Decode(std::string_view text);
};

}  // namespace Dravin::Architecture::Basic
