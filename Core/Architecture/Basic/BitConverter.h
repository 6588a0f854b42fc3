#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Dravin::Architecture::Basic {

// Bytes as the logs show them.
class BitConverter {
public:
    // Upper-case hexadecimal pairs joined by '-' ("01-0A-FF"); empty for no bytes.
    static std::string ToString(std::span<const std::uint8_t> bytes);
};

}  // namespace Dravin::Architecture::Basic
