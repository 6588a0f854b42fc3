/*
 * Checks the conversions between RGB, HSV, HSL and hex text, and the mixing of two colours, with
 * the exact loss each one brings. Much of the table data pins down whether a fraction is cut or
 * rounded, since the conversions differ in this. The rest covers input that is refused, which
 * splits into arguments without a usable integer value and results too large for the type that is
 * to hold them. Small helpers turn the output arguments of ColorUtil into tuples, so that a whole
 * colour is compared at once.
 */
#include "Core/Architecture/Basic/ColorUtil.h"
#include "Core/Architecture/Basic/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <vector>

using namespace Dravin::Architecture::Basic;
using Dravin::Models::RGB;

namespace {

using Triple = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Uses the overload with 32-bit channels, which can carry results outside 0 to 255; the tests for
// unclamped values depend on that.
Triple hsvToRgb(double h, double s, double v) {
    std::int32_t r = 0, g = 0, b = 0;
    ColorUtil::HsvToRgb(h, s, v, r, g, b);
    return {r, g, b};
}

Triple rgbToHsv(std::int32_t r, std::int32_t g, std::int32_t b) {
    std::int32_t h = 0, s = 0, v = 0;
    ColorUtil::RgbToHsv(r, g, b, h, s, v);
    return {h, s, v};
}

Triple hslToRgb(double h, double s, double l) {
    std::int32_t r = 0, g = 0, b = 0;
    ColorUtil::HslToRgb(h, s, l, r, g, b);
    return {r, g, b};
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

TEST(ColorUtil, HexText) {
    // Fractions are cut, not rounded: 128.9 becomes 128, which is 80 in hex.
    EXPECT_EQ(ColorUtil::RgbToHex(255, 128.9, 0), "#FF8000");
    EXPECT_EQ(ColorUtil::RgbToHex(0.99, 15, 16), "#000F10");
    // Two digits are a minimum and not a limit. -0.5 is cut to 0 and gives 00, 256 gives 100 and
    // 4095 gives FFF, so the text grows to eight digits.
    EXPECT_EQ(ColorUtil::RgbToHex(-0.5, 256, 4095), "#00100FFF");
    // A negative channel is written as its 32-bit two's complement, so -1 takes eight digits.
    EXPECT_EQ(ColorUtil::RgbToHex(-1, 0, 0), "#FFFFFFFF0000");
    // 3e9 is finite but above the largest 32-bit integer, 2147483647.
    for (const double bad : {notANumber, infinity, 3e9}) {
        EXPECT_THROW(ColorUtil::RgbToHex(bad, 0, 0), ArgumentException) << bad;
    }
}

TEST(ColorUtil, FromHex) {
    const Color orange = Color::FromArgb(255, 0xFF, 0x80, 0x00);
    struct Case {
        const char* text;
        Color color;
    };
    // Digits are read in pairs, and a space may take the first place of a pair: " F" is 0x0F and "
    // 0" is 0. A pair of two spaces is refused below.
    const std::vector<Case> good = {
        {"#FF8000", orange},
        {"ff8000", orange},
        {"#fF8000", orange},
        {"# F0F0F", {255, 0x0F, 0x0F, 0x0F}},
        {"FF80 0", {255, 0xFF, 0x80, 0x00}},
    };
    for (const auto& c : good) EXPECT_EQ(ColorUtil::FromHex(c.text), c.color) << c.text;

    // Length is counted in characters, not bytes: ÿÿÿ takes six bytes in UTF-8 and still has the
    // wrong length, while ÿ00000 passes the length check and fails as a digit. One leading # is
    // dropped, not two.
    for (const char* wrongLength : {"#FFF", "", "#", "##FF8000", "FF80001", "ÿÿÿ"}) {
        try {
            ColorUtil::FromHex(wrongLength);
            ADD_FAILURE() << wrongLength << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Color not valid") << wrongLength;
        }
    }
    for (const char* notHex : {"GG0000", "FF80  ", "+F8000", "ÿ00000"}) {
        EXPECT_THROW(ColorUtil::FromHex(notHex), FormatException) << notHex;
    }
    EXPECT_EQ(ColorUtil::FromHex("00ff00", true), ColorUtil::FromHex("00ff00", true));
}

TEST(ColorUtil, RgbToHsv) {
    struct Case {
        Triple rgb, hsv;
    };
    // Results are cut to whole numbers: grey 128 is 50.2 percent of 255 and gives 50, and the hue
    // 329.88 of 255, 0, 128 gives 329.
    const std::vector<Case> cases = {
        {{255, 0, 0}, {0, 100, 100}},
        {{0, 0, 0}, {0, 0, 0}},
        {{128, 128, 128}, {0, 0, 50}},
        {{0, 255, 0}, {120, 100, 100}},
        {{255, 0, 128}, {329, 100, 100}},
        // Hue in single precision: 19.999998 truncates to 19 (double precision gives 20).
        {{200, 100, 50}, {19, 75, 78}},
        // Saturation in double precision: 1 - 0.9 is just below 0.1, so 9 (not 10).
        {{10, 9, 9}, {0, 9, 3}},
    };
    for (const auto& [rgb, hsv] : cases) {
        const auto [r, g, b] = rgb;
        EXPECT_EQ(rgbToHsv(r, g, b), hsv) << r << "," << g << "," << b;
    }
    EXPECT_EQ(ColorUtil::RgbToHsv(200, 100, 50), HSV(19, 75, 78));

    for (const Triple& bad : std::vector<Triple>{{256, 0, 0}, {0, -1, 0}, {0, 0, 1000}}) {
        const auto [r, g, b] = bad;
        try {
            rgbToHsv(r, g, b);
            ADD_FAILURE() << "accepted " << r << "," << g << "," << b;
        } catch (const ArgumentException& e) {
            // Each bad triple has one channel out of range and zeros in the others, so the channel
            // that is not zero is the one the exception has to name.
            EXPECT_EQ(e.ParamName(), r != 0 ? "r" : g != 0 ? "g" : "b");
        }
    }
}

TEST(ColorUtil, HsvToRgb) {
    struct Case {
        double h, s, v;
        Triple rgb;
    };
    // Arguments lose their fraction before the calculation: 19.9, 75.9, 78.9 gives the same
    // channels as 19, 75, 78 does in the round trip test.
    const std::vector<Case> cases = {
        {0, 100, 100, {255, 0, 0}},
        {30, 100, 100, {255, 127, 0}},
        {120, 100, 50, {0, 128, 0}},
        {300, 100, 100, {255, 0, 255}},
        {200, 0, 100, {255, 255, 255}},
        {200, 100, 0, {0, 0, 0}},
        {360, 100, 100, {255, 0, 0}},
        {19.9, 75.9, 78.9, {199, 96, 50}},
        // Not clamped: saturation beyond 100 pushes channels below 0.
        {0, 150, 100, {255, -127, -127}},
    };
    for (const auto& c : cases) EXPECT_EQ(hsvToRgb(c.h, c.s, c.v), c.rgb) << c.h << "," << c.s << "," << c.v;
    EXPECT_EQ(ColorUtil::HsvToRgb(HSV(30, 100, 100)), RGB(255, 127, 0));
    EXPECT_EQ(ColorUtil::HsvToColor(30, 100, 100), Color::FromArgb(255, 255, 127, 0));
    EXPECT_EQ(ColorUtil::HsvToHex(30, 100, 100), "#FF7F00");
}

TEST(ColorUtil, HsvToRgbRoundTripLosesAsStoredProfilesExpect) {
    // The loss comes from the whole numbers in between: 200, 100, 50 becomes 19, 75, 78, and those
    // lead back to 199, 96, 50.
    const HSV hsv = ColorUtil::RgbToHsv(200, 100, 50);
    EXPECT_EQ(ColorUtil::HsvToRgb(hsv), RGB(199, 96, 50));
}

TEST(ColorUtil, NegativeHuesWrapAroundTheCircle) {
    EXPECT_EQ(hsvToRgb(-30, 100, 100), Triple(255, 0, 127));
    for (const double h : {-0.5, -30.0, -60.0, -61.0, -180.0, -181.0, -359.0, -400.0, -1e6}) {
        // The hue is cut first and wrapped afterwards. -0.5 becomes zero and then 360, which is
        // red again, and -400 leaves -40 and then 320.
        const double wrapped = std::fmod(std::trunc(h), 360.0) + 360.0;
        EXPECT_EQ(hsvToRgb(h, 80, 90), hsvToRgb(wrapped, 80, 90)) << h;
    }
}

TEST(ColorUtil, HsvToRgbRefusesWhatHasNoIntegerValue) {
    for (const double bad : {notANumber, infinity, -infinity, 1e10, -3e9}) {
        EXPECT_THROW(hsvToRgb(bad, 100, 100), ArgumentException) << bad;
        EXPECT_THROW(hsvToRgb(0, bad, 100), ArgumentException) << bad;
        EXPECT_THROW(hsvToRgb(0, 100, bad), ArgumentException) << bad;
    }
    // Finite, but the integer steps would leave 32 bits.
    EXPECT_THROW(hsvToRgb(0, 2e9, 100), ArgumentException);
    EXPECT_THROW(hsvToRgb(0, -2e8, 100), ArgumentException);
    // Channels that do not fit the narrower results.
    EXPECT_THROW(ColorUtil::HsvToRgb(0, -20000, 100), OverflowException);
    // The 32-bit overload returned -127 for these arguments; a Color channel cannot hold that, so
    // it throws and does not clamp.
    EXPECT_THROW(ColorUtil::HsvToColor(0, 150, 100), OverflowException);
}

TEST(ColorUtil, Hsl) {
    double h = 0, s = 0, l = 0;
    ColorUtil::RgbToHsl(255, 0, 0, h, s, l);
    EXPECT_EQ(std::make_tuple(h, s, l), std::make_tuple(0.0, 100.0, 50.0));
    ColorUtil::RgbToHsl(0, 0, 255, h, s, l);
    EXPECT_EQ(std::make_tuple(h, s, l), std::make_tuple(240.0, 100.0, 50.0));
    ColorUtil::RgbToHsl(255, 0, 128, h, s, l);
    // The HSL hue keeps its fraction, where the HSV conversion cut the same colour to 329.
    EXPECT_NEAR(h, 329.88, 0.01);

    struct Case {
        double h, s, l;
        Triple rgb;
    };
    const std::vector<Case> cases = {
        {0, 100, 50, {255, 0, 0}},   {240, 100, 25, {0, 0, 128}},  // 127.5 -> 128
        {0, 0, 30, {76, 76, 76}},                                  // 76.5 -> 76: half to even, not away from zero
        {120, 100, 50, {0, 255, 0}}, {330, 100, 50, {255, 0, 128}}, {0, 0, 100, {255, 255, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(hslToRgb(c.h, c.s, c.l), c.rgb) << c.h << "," << c.s << "," << c.l;

    for (const double bad : {notANumber, infinity}) {
        EXPECT_THROW(hslToRgb(bad, 50, 50), ArgumentException);
        EXPECT_THROW(hslToRgb(0, bad, 50), ArgumentException);
        EXPECT_THROW(hslToRgb(0, 50, bad), ArgumentException);
    }
    // Finite input is refused too when the channel computed from it would not fit 32 bits.
    EXPECT_THROW(hslToRgb(0, 100, 1e12), ArgumentException);
}

TEST(ColorUtil, FromRgbAndMix) {
    EXPECT_EQ(ColorUtil::FromRgb(1, 2, 3), Color::FromArgb(255, 1, 2, 3));
    const Color black = Color::FromArgb(255, 0, 0, 0);
    const Color white = Color::FromArgb(255, 255, 255, 255);
    // Mixing cuts 127.5 to 127, whereas HslToRgb rounds the same value to 128.
    EXPECT_EQ(ColorUtil::Mix(black, white, 0.5), Color::FromArgb(255, 127, 127, 127));
    // Alpha is mixed like the other channels: at 0 the first colour comes back with its own alpha
    // of 0, although white is opaque.
    EXPECT_EQ(ColorUtil::Mix(Color::FromArgb(0, 10, 20, 30), white, 0), Color::FromArgb(0, 10, 20, 30));
    EXPECT_EQ(ColorUtil::Mix(black, white, 1), white);
    EXPECT_THROW(ColorUtil::Mix(black, white, notANumber), ArgumentException);
    // The amount is not limited to the range 0 to 1. At 2 the channels would reach 510, which is
    // an overflow and not white.
    EXPECT_THROW(ColorUtil::Mix(black, white, 2), OverflowException);
}
