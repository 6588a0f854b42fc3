#pragma once

#include "Core/Architecture/Basic/Color.h"
#include "Core/Architecture/Basic/HSL.h"
#include "Core/Architecture/Basic/HSV.h"
#include "Core/Models/RGB.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// Conversions between device RGB, the page's HSV and HSL values and hexadecimal colour
// text. The integer and single-precision steps are fixed so that a colour survives the
// trip page -> device image -> page the way stored profiles expect. Nothing is clamped:
// saturation or value outside 0..100 give channels outside 0..255. Inputs that are not
// finite, or too large for the integer steps, are refused with ArgumentException.
class ColorUtil {
public:

    // "#RRGGBB" of the values truncated toward zero; a value outside 0..255 writes more
    // digits (a negative one as its 32-bit two's complement).
    static std::string RgbToHex(double r, double g, double b);

    // "#RRGGBB" or "RRGGBB", either case, blanks around a pair tolerated; alpha 255.
    // Throws std::runtime_error "Color not valid" unless six characters follow the
    // optional "#", FormatException for a pair that is not hexadecimal. With `cache`,
    // texts without "#" are remembered.
    static Color FromHex(std::string_view text, bool cache = false);

    // Channels 0..255 (ArgumentException naming the channel otherwise); integer hue,
    // saturation and value, each truncated.
    static void RgbToHsv(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& h, std::int32_t& s,
                         std::int32_t& v);
    static HSV RgbToHsv(std::int32_t r, std::int32_t g, std::int32_t b);

    // A hue below 0 or of 360 and more wraps to 0..359 (-30 is 330).
    static void HsvToRgb(double h, double s, double v, std::int32_t& r, std::int32_t& g, std::int32_t& b);
    // OverflowException when a channel does not fit 16 bits.
    static Models::RGB HsvToRgb(const HSV& hsv);
    static Models::RGB HsvToRgb(double h, double s, double v);
    // Alpha 255; OverflowException when a channel lies outside 0..255.
    static Color HsvToColor(double h, double s, double v);
    static std::string HsvToHex(double h, double s, double v);

    // Hue in degrees, saturation and lightness in percent, not rounded.
    static void RgbToHsl(std::int32_t r, std::int32_t g, std::int32_t b, double& h, double& s, double& l);
    // Channels rounded to the nearest integer, an exact half to the even neighbour.
    static void HslToRgb(double h, double s, double l, std::int32_t& r, std::int32_t& g, std::int32_t& b);

    static Color FromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Each channel, alpha included, a * (1 - t) + b * t truncated; OverflowException when
    // that leaves 0..255 (t outside 0..1).
    static Color Mix(Color a, Color b, double t);
};

}  // namespace Dravin::Architecture::Basic
