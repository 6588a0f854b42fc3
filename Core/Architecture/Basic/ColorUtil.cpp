/*
 * Converts colours between RGB, hexadecimal text, HSV and HSL, and mixes two colours. The
 * conversions from HSV share one integer routine; the wrappers then format its channels or narrow
 * them to the result's type, which throws instead of wrapping. HSV and HSL inputs may lie outside
 * their usual ranges as long as the result can be held. The only shared state is the cache of
 * parsed hexadecimal colours, which has its own mutex.
 */
#include "Core/Architecture/Basic/ColorUtil.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Rounding.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace Dravin::Architecture::Basic {

namespace {

// trunc(value) as a 32-bit integer; refuses what has no such value instead of leaving it
// to undefined behaviour.
std::int32_t truncateToInt32(double value, const char* name) {
    // Truncating before the comparison lets 2147483647.9 through as the largest value.
    const double truncated = std::trunc(value);
    if (!std::isfinite(value) || truncated < std::numeric_limits<std::int32_t>::min() ||
        truncated > std::numeric_limits<std::int32_t>::max()) {
        throw ArgumentException(fmt::format("{} must be a finite number within the 32-bit range, got {}", name, value),
                                name);
    }
    return static_cast<std::int32_t>(truncated);
}

// An intermediate of the integer steps, which must stay within 32 bits.
std::int32_t checkedInt32(std::int64_t value, const char* name, double input) {
    if (!std::in_range<std::int32_t>(value)) {
        throw ArgumentException(fmt::format("{} {} is too large to convert to a colour", name, input), name);
    }
    return static_cast<std::int32_t>(value);
}

// The result's type sets the limit: a channel of 300 fits std::int16_t but throws for
// std::uint8_t.
template <typename T>
T narrowChannel(std::int32_t value, const char* channel) {
    if (!std::in_range<T>(value)) {
        throw OverflowException(fmt::format("The {} channel {} does not fit the colour's range {} to {}", channel,
                                            value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
    return static_cast<T>(value);
}

void requireFinite(double value, const char* name) {
    if (!std::isfinite(value)) {
        throw ArgumentException(fmt::format("{} must be a finite number, got {}", name, value), name);
    }
}

void requireChannel(std::int32_t value, const char* name) {
    if (value < 0 || value > 255) {
        throw ArgumentException(fmt::format("{} must be from 0 to 255, got {}", name, value), name);
    }
}

// Expects a pair of at most two characters, which keeps the value within a byte. Blanks around a
// digit are dropped, so " 5" reads as 5. The whole text is passed only for the message.
std::uint8_t parseHexPair(std::string_view pair, std::string_view text) {
    std::string_view digits = AsciiText::TrimBlanks(pair);
    int value = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            // Emptying the digits sends a bad character to the same error as a pair of blanks.
            digits = {};
            break;
        }
        value = value * 16 + digit;
    }
    if (digits.empty()) {
        throw FormatException(fmt::format("\"{}\" is not a colour: \"{}\" is not a hexadecimal byte", text, pair));
    }
    return static_cast<std::uint8_t>(value);
}

// Counts UTF-8 characters by passing over continuation bytes (10xxxxxx): "é" is two bytes but
// counts once.
std::size_t codePointCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Only texts without "#" are ever stored, so a text given with "#" never hits.
struct HexCache {
    std::mutex mutex;
    std::unordered_map<std::string, Color> colors;
};

HexCache& hexCache() {
    // Built on first use, which the language makes thread-safe.
    static HexCache cache;
    return cache;
}

std::uint8_t mixChannel(std::uint8_t a, std::uint8_t b, double t, const char* channel) {
    const double mixed = std::trunc(a * (1 - t) + b * t);
    // Written as a negated range so that NaN fails too; a huge weight can produce it as the
    // difference of two infinities.
    if (!(mixed >= 0 && mixed <= 255)) {
        throw OverflowException(
            fmt::format("Mixing with weight {} puts the {} channel at {}, outside 0 to 255", t, channel, mixed));
    }
    return static_cast<std::uint8_t>(mixed);
}

}  // namespace

std::string ColorUtil::RgbToHex(double r, double g, double b) {
    auto hex = [](double value, const char* name) {
        // The 2 is a minimum width, so only channels from 0 to 255 give exactly two digits.
        return fmt::format("{:02X}", static_cast<std::uint32_t>(truncateToInt32(value, name)));
    };
    return "#" + hex(r, "r") + hex(g, "g") + hex(b, "b");
}

Color ColorUtil::FromHex(std::string_view text, bool cache) {
    if (cache) {
        auto& stored = hexCache();
        std::lock_guard lock(stored.mutex);
        if (auto it = stored.colors.find(std::string(text)); it != stored.colors.end()) return it->second;
    }

    std::string_view hex = text;
    if (hex.starts_with('#')) hex.remove_prefix(1);
    if (codePointCount(hex) != 6) throw std::runtime_error("Color not valid");
    // Six characters but more than six bytes means some are not ASCII. Refusing them here also
    // keeps the pairs below from cutting a character in half.
    if (hex.size() != 6) {
        throw FormatException(
            fmt::format("\"{}\" is not a colour: it holds characters that are not hexadecimal", text));
    }
    const Color color = Color::FromArgb(255, parseHexPair(hex.substr(0, 2), text), parseHexPair(hex.substr(2, 2), text),
                                        parseHexPair(hex.substr(4, 2), text));

    // The lock was not held while parsing, so two threads may parse the same text; both then store
    // the same colour.
    if (cache) {
        auto& stored = hexCache();
        std::lock_guard lock(stored.mutex);
        stored.colors.insert_or_assign(std::string(hex), color);
    }
    return color;
}

void ColorUtil::RgbToHsv(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t& h, std::int32_t& s,
                         std::int32_t& v) {
    requireChannel(r, "r");
    requireChannel(g, "g");
    requireChannel(b, "b");
    const std::int32_t max = std::max({r, g, b});
    const std::int32_t min = std::min({r, g, b});

    // The hue is worked in single precision: (200, 100, 50) gives 19.999998, hence 19.
    h = 0;
    // Grey has no hue and keeps 0; skipping it also keeps delta from being zero.
    if (!(r == g && g == b)) {
        const float rf = static_cast<float>(r) / 255.0f;
        const float gf = static_cast<float>(g) / 255.0f;
        const float bf = static_cast<float>(b) / 255.0f;
        const float maxf = std::max({rf, gf, bf});
        const float delta = maxf - std::min({rf, gf, bf});
        float hue = 0.0f;
        // Exact comparison works because maxf is one of the three values. The offsets 0, 2 and 4
        // place red, green and blue at 0, 120 and 240 degrees.
        if (rf == maxf) {
            hue = (gf - bf) / delta;
        } else if (gf == maxf) {
            hue = 2.0f + (bf - rf) / delta;
        } else {
            hue = 4.0f + (rf - gf) / delta;
        }
        hue *= 60.0f;
        // Only the red case can go below zero, when blue exceeds green: (255, 0, 128) gives about
        // -30.1, hence 329.
        if (hue < 0.0f) hue += 360.0f;
        h = static_cast<std::int32_t>(hue);
    }
    // Black would divide by zero. For (200, 100, 50) the saturation is 75 and the value 78, both
    // truncated.
    s = max == 0 ? 0 : static_cast<std::int32_t>((1.0 - static_cast<double>(min) / max) * 100.0);
    v = static_cast<std::int32_t>(static_cast<double>(max) / 255.0 * 100.0);
}

HSV ColorUtil::RgbToHsv(std::int32_t r, std::int32_t g, std::int32_t b) {
    std::int32_t h = 0, s = 0, v = 0;
    RgbToHsv(r, g, b, h, s, v);
    return HSV(h, s, v);
}

// Starts from the pure hue, moves each channel towards white by the missing saturation, then
// darkens it by the missing value. For (30, 50, 80) the channels go from (255, 127, 0) to (255,
// 191, 127) and end as (204, 153, 102).
void ColorUtil::HsvToRgb(double h, double s, double v, std::int32_t& r, std::int32_t& g, std::int32_t& b) {
    const std::int64_t hue = truncateToInt32(h, "h");
    const std::int64_t saturation = truncateToInt32(s, "s");
    const std::int64_t value = truncateToInt32(v, "v");

    // Wrapped into 0..359 whatever the sign, so the hue always picks one of the three
    // channels; for hues from -60 on this equals the plain remainder.
    const std::int64_t t = ((hue + 60) % 360 + 360) % 360;
    // The shift by 60 centres each 120-degree sector on its channel: hues 300 to 359 and 0 to 59
    // pick red, 60 to 179 green, 180 to 299 blue.
    const auto i = static_cast<std::size_t>(t / 120);
    const std::int64_t u = t % 120;

    std::int32_t c[3] = {0, 0, 0};
    c[i] = 255;
    // The second channel is the neighbour on the hue's side of the centre, and it fades to 0 at
    // the centre. Hue 330 gives u = 30, so blue gets 127 beside full red.
    const std::size_t j = u < 60 ? (i + 2) % 3 : (i + 1) % 3;
    c[j] = static_cast<std::int32_t>(static_cast<float>(std::abs(u - 60)) / 60.0f * 255.0f);

    // The operands are 64-bit because 100 minus a very low saturation would overflow 32 bits
    // before the check.
    const std::int32_t unsaturated = checkedInt32(100 - saturation, "s", s);
    const std::int32_t darkness = checkedInt32(100 - value, "v", v);
    for (std::int32_t& channel : c) {
        const std::int32_t whitened = checkedInt32(std::int64_t{255 - channel} * unsaturated, "s", s);
        channel = checkedInt32(std::int64_t{channel} + whitened / 100, "s", s);
        const std::int32_t dimmed = checkedInt32(std::int64_t{channel} * darkness, "v", v);
        channel = checkedInt32(std::int64_t{channel} - static_cast<std::int32_t>(static_cast<float>(dimmed) / 100.0f),
                               "v", v);
    }
    r = c[0];
    g = c[1];
    b = c[2];
}

Models::RGB ColorUtil::HsvToRgb(const HSV& hsv) { return HsvToRgb(hsv.h, hsv.s, hsv.v); }

Models::RGB ColorUtil::HsvToRgb(double h, double s, double v) {
    std::int32_t r = 0, g = 0, b = 0;
    HsvToRgb(h, s, v, r, g, b);
    // The 16-bit channels admit results beyond a byte: (0, 0, 200) gives 510 in each channel,
    // which HsvToColor refuses.
    return Models::RGB(narrowChannel<std::int16_t>(r, "red"), narrowChannel<std::int16_t>(g, "green"),
                       narrowChannel<std::int16_t>(b, "blue"));
}

Color ColorUtil::HsvToColor(double h, double s, double v) {
    std::int32_t r = 0, g = 0, b = 0;
    HsvToRgb(h, s, v, r, g, b);
    return Color::FromArgb(255, narrowChannel<std::uint8_t>(r, "red"), narrowChannel<std::uint8_t>(g, "green"),
                           narrowChannel<std::uint8_t>(b, "blue"));
}

std::string ColorUtil::HsvToHex(double h, double s, double v) {
    std::int32_t r = 0, g = 0, b = 0;
    HsvToRgb(h, s, v, r, g, b);
    return RgbToHex(r, g, b);
}

// Works in doubles and keeps the fractions, unlike RgbToHsv, and does not check the channels'
// range. (200, 100, 50) gives about 20, 60 and 49.02.
void ColorUtil::RgbToHsl(std::int32_t r, std::int32_t g, std::int32_t b, double& h, double& s, double& l) {
    const double rd = r / 255.0;
    const double gd = g / 255.0;
    const double bd = b / 255.0;
    const double max = std::max({rd, gd, bd});
    const double min = std::min({rd, gd, bd});
    const double delta = max - min;
    l = (max + min) / 2;
    if (delta == 0) {
        h = 0;
        s = 0;
    } else {
        // The divisor is the largest delta possible at this lightness, so channels from 0 to 255
        // keep s within 0 to 1. Black and white have no delta and never get here.
        s = l < 0.5 ? delta / (max + min) : delta / (2 - max - min);
        if (rd == max) {
            h = (gd - bd) / delta;
        } else if (gd == max) {
            h = 2 + (bd - rd) / delta;
        } else {
            h = 4 + (rd - gd) / delta;
        }
        h *= 60;
        if (h < 0) h += 360;
    }
    s *= 100;
    l *= 100;
}

void ColorUtil::HslToRgb(double h, double s, double l, std::int32_t& r, std::int32_t& g, std::int32_t& b) {
    requireFinite(h, "h");
    requireFinite(s, "s");
    requireFinite(l, "l");
    const double hp = h / 60;
    const double sp = s / 100;
    const double lp = l / 100;
    // Chroma is the spread between the strongest and weakest channel, greatest at lightness 50; m
    // then lifts all three to the wanted lightness. For (20, 60, 50) chroma is 0.6, x and m are
    // 0.2, and the result is (204, 102, 51).
    const double chroma = (1 - std::abs(2 * lp - 1)) * sp;
    const double x = chroma * (1 - std::abs(std::fmod(hp, 2.0) - 1));
    const double m = lp - chroma / 2;

    double r1 = 0, g1 = 0, b1 = 0;
    // The hue is not wrapped: anything below 60 takes the first case and anything from 300 up the
    // last. 360 still equals 0, because x is 0 at both.
    if (hp < 1) {
        r1 = chroma, g1 = x;
    } else if (hp < 2) {
        r1 = x, g1 = chroma;
    } else if (hp < 3) {
        g1 = chroma, b1 = x;
    } else if (hp < 4) {
        g1 = x, b1 = chroma;
    } else if (hp < 5) {
        r1 = x, b1 = chroma;
    } else {
        r1 = chroma, b1 = x;
    }

    auto channel = [&](double value, const char* name) {
        const double rounded = Rounding::HalfToEven((value + m) * 255);
        // Finite inputs can still overflow in the arithmetic; the negated test catches infinity
        // and NaN before the cast, which would be undefined for them.
        if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
              rounded <= std::numeric_limits<std::int32_t>::max())) {
            throw ArgumentException(
                fmt::format("HSL ({}, {}, {}) puts the {} channel outside the 32-bit range", h, s, l, name), "l");
        }
        return static_cast<std::int32_t>(rounded);
    };
    r = channel(r1, "red");
    g = channel(g1, "green");
    b = channel(b1, "blue");
}

Color ColorUtil::FromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color::FromArgb(255, r, g, b); }

// The weight belongs to b: 0 gives a and 1 gives b. Alpha is mixed like the other channels, and
// fractions are dropped, so 10 and 20 at 0.25 give 12.
Color ColorUtil::Mix(Color a, Color b, double t) {
    requireFinite(t, "t");
    return Color::FromArgb(mixChannel(a.A, b.A, t, "alpha"), mixChannel(a.R, b.R, t, "red"),
                           mixChannel(a.G, b.G, t, "green"), mixChannel(a.B, b.B, t, "blue"));
}

}  // namespace Dravin::Architecture::Basic
