/*
 * Turns colours from other forms into KeyframeRGB and back into hex text. The factories all end in
 * the three-number FromRGB, and FromHex checks its whole input before it converts a single digit.
 */
#include "Core/Profile/Templates/Spruce/Models/KeyframeRGB.h"

#include "Core/Architecture/Basic/ColorUtil.h"
#include "Core/Architecture/Basic/Exceptions.h"

#include <algorithm>
#include <cctype>

namespace Dravin::Profile::Templates::Spruce::Models {

namespace {

// Expects a character that has already passed isxdigit. Both 'a' and 'A' give 10.
std::int32_t hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

}  // namespace

KeyframeRGB KeyframeRGB::FromRGB(const ::Dravin::Models::RGB& rgb) { return FromRGB(rgb.R, rgb.G, rgb.B); }

// Stores the components as given, so keeping them within 0..255 is up to the caller.
KeyframeRGB KeyframeRGB::FromRGB(std::int32_t r, std::int32_t g, std::int32_t b) {
    KeyframeRGB colour;
    colour.R = r;
    colour.G = g;
    colour.B = b;
    return colour;
}

KeyframeRGB KeyframeRGB::FromColor(Architecture::Basic::Color color) { return FromRGB(color.R, color.G, color.B); }

KeyframeRGB KeyframeRGB::FromHex(std::string_view hex) {
    // The min keeps substr from throwing std::out_of_range on an empty string, which then fails
    // the '#' test and gets the same ArgumentException as other bad text.
    const std::string_view digits = hex.substr(std::min<std::size_t>(1, hex.size()));
    const bool wellFormed = hex.starts_with('#') && (digits.size() == 6 || digits.size() == 3) &&
                            std::all_of(digits.begin(), digits.end(),
                                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!wellFormed) {
        throw Architecture::Basic::ArgumentException("Invalid hex string: " + std::string(hex), "hex");
    }
    // Two digits per component in the long form, one in the short form.
    const std::size_t width = digits.size() / 3;
    const auto component = [&](std::size_t index) {
        const std::int32_t high = hexDigit(digits[index * width]);
        // Multiplying by 17 doubles a digit, as 16 * d + d: "#1AF" gives 17, 170, 255, while
        // "#1A2B3C" gives 26, 43, 60.
        return width == 2 ? high * 16 + hexDigit(digits[index * width + 1]) : high * 17;
    };
    return FromRGB(component(0), component(1), component(2));
}

std::string KeyframeRGB::ToString() const { return Architecture::Basic::ColorUtil::RgbToHex(R, G, B); }

}  // namespace Dravin::Profile::Templates::Spruce::Models
