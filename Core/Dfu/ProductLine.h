#pragma once

#include <cstdint>
#include <string_view>

namespace Dravin::Dfu {

// The product line's ids that a package is loaded with, shared with the controllers' boot
// code. Kept as hexadecimal text and read anew at every load; never logged.
class ProductLine {
public:
    static std::uint32_t SdkId();
    static std::uint16_t ToolId();

    // `text` as hexadecimal digits (either case) of at most `digits` digits; throws
    // FormatException naming `what` otherwise.
    static std::uint32_t ParseHex(std::string_view text, std::size_t digits, std::string_view what);
};

}  // namespace Dravin::Dfu
