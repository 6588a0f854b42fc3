/*
 * Turns the product line's two ids from hexadecimal text into numbers through one strict parser,
 * which throws rather than return a partly read value.
 */
#include "Core/Dfu/ProductLine.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "quorbel_product.h"

#include <fmt/format.h>

#include <charconv>

namespace Dravin::Dfu {

std::uint32_t ProductLine::SdkId() { return ParseHex(Quorbel::Product::SdkIdText, 8, "SDK id"); }

std::uint16_t ProductLine::ToolId() {
    // The cast loses nothing: four hexadecimal digits reach at most 0xFFFF.
    return static_cast<std::uint16_t>(ParseHex(Quorbel::Product::ToolIdText, 4, "tool id"));
}

std::uint32_t ProductLine::ParseHex(std::string_view text, std::size_t digits, std::string_view what) {
    std::uint32_t value = 0;
    // Parsing stops at the first character that is no hexadecimal digit, so comparing `end` with
    // the text's end refuses "12G4" and a "0x" prefix.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The text itself stays out of the message: it is the id.
    if (text.empty() || text.size() > digits || error != std::errc{} || end != text.data() + text.size()) {
        throw Architecture::Basic::FormatException(fmt::format("The {} is not {} hexadecimal digits", what, digits));
    }
    return value;
}

}  // namespace Dravin::Dfu
