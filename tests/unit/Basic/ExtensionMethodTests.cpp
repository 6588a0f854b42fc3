/*
 * Checks how ExtensionMethod turns values into text and text back into numbers, flags, enumeration
 * members and dates. Text that does not parse raises no error: integers, flags and enumerations
 * fall back to a default given by the caller, real numbers to zero and dates to a fixed default
 * date. Each table therefore mixes readable input with input that just misses the accepted form.
 * The sample types at the top cover an Object that holds a value with a JSON form, one without and
 * an enumeration.
 */
#include "Core/Architecture/Basic/ExtensionMethod.h"
#include "Core/Architecture/Event/Object.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

using namespace Dravin::Architecture::Basic;
using Dravin::Architecture::Event::Object;

namespace {

struct WithJson {
    int A = 0;
};
// Found by argument-dependent lookup, so it has to stay in the namespace of WithJson; ToStr then
// writes the value as indented JSON.
void to_json(nlohmann::ordered_json& json, const WithJson& value) { json = {{"A", value.A}}; }

// Has no to_json, which makes it the case of a value that cannot be put into text; ToStr gives an
// empty string for it.
struct WithoutText {};

// The underlying types set the limits for ToEnum: this one takes negative numbers, while Small
// holds 0 to 255, so 200 is kept and 256 is not.
enum class ResultCode : std::int32_t { Success = 0, Busy = -3 };
enum class Small : std::uint8_t { One = 1 };

}  // namespace

TEST(ExtensionMethod, ToStrFollowsThePayloadTextRules) {
    struct Case {
        Object value;
        std::string text;
    };
    // Real numbers get the shortest digits that read back as the same value, which is why 0.1f is
    // 0.1 but 0.1 + 0.2 shows its error. The exponent form starts at 1e15 for double and already
    // at 1e7 for float, and below 0.0001, with at least two exponent digits. A JSON string loses
    // its quotes, and ordered_json keeps b before a.
    const std::vector<Case> cases = {
        {nullptr, ""},
        {Object(), ""},
        {std::string("text"), "text"},
        {"literal", "literal"},
        {true, "True"},
        {false, "False"},
        {-42, "-42"},
        {std::uint8_t{200}, "200"},
        {1.0, "1"},
        {-0.0, "-0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e-5, "1.5E-05"},
        {0.0001, "0.0001"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {0.1f, "0.1"},
        {1e7f, "1E+07"},
        {ResultCode::Busy, "-3"},
        {WithJson{5}, "{\n  \"A\": 5\n}"},
        {WithoutText{}, ""},
        {nlohmann::json("unquoted"), "unquoted"},
        {nlohmann::ordered_json::parse(R"({"b": [1, true], "a": {}})"),
         "{\n  \"b\": [\n    1,\n    true\n  ],\n  \"a\": {}\n}"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionMethod::ToStr(c.value), c.text) << c.text;
}

TEST(ExtensionMethod, ToStrOfJsonValues) {
    using nlohmann::json;
    EXPECT_EQ(ExtensionMethod::ToStr(json()), "");
    EXPECT_EQ(ExtensionMethod::ToStr(json(true)), "True");
    EXPECT_EQ(ExtensionMethod::ToStr(json(-7)), "-7");
    // The largest 64-bit unsigned number; going through a signed type would turn it into -1.
    EXPECT_EQ(ExtensionMethod::ToStr(json(18446744073709551615ull)), "18446744073709551615");
    EXPECT_EQ(ExtensionMethod::ToStr(json(2.5)), "2.5");
    EXPECT_EQ(ExtensionMethod::ToStr(json("a \"quoted\" text")), "a \"quoted\" text");
    EXPECT_EQ(ExtensionMethod::ToStr(json::array({1, 2})), "[\n  1,\n  2\n]");
    // Never fails, not even on text that is not UTF-8.
    EXPECT_EQ(ExtensionMethod::ToStr(json::array({"\xff"})), "[\n  \"\xEF\xBF\xBD\"\n]");
    EXPECT_EQ(ExtensionMethod::ToStr(nullptr), "");
    EXPECT_EQ(ExtensionMethod::ToStr(static_cast<const char*>(nullptr)), "");
}

TEST(ExtensionMethod, ToEnumKeepsNumbersWithoutAMember) {
    EXPECT_EQ(ExtensionMethod::ToEnum(-3, ResultCode::Success), ResultCode::Busy);
    EXPECT_EQ(ExtensionMethod::ToEnum(-27, ResultCode::Success), static_cast<ResultCode>(-27));
    EXPECT_EQ(ExtensionMethod::ToEnum(200, Small::One), static_cast<Small>(200));
    // Only a number the enumeration cannot hold gives the default.
    EXPECT_EQ(ExtensionMethod::ToEnum(256, Small::One), Small::One);
    EXPECT_EQ(ExtensionMethod::ToEnum(-1, Small::One), Small::One);
}

TEST(ExtensionMethod, IntegerAndFlagConversionsFallBackToTheDefault) {
    struct Case {
        const char* text;
        std::int32_t asInt;
        std::uint16_t asUInt16;
        bool asBool;
    };
    // The defaults are -1 and 9, and no row parses to either of them, so those numbers show that
    // the default was used. White space around the number and one sign are accepted, but the rest
    // must be digits to the end. "-0" is 0 even for the unsigned type, while "-17" falls back.
    const std::vector<Case> cases = {
        {"42", 42, 42, false},
        {"  -17 ", -17, 9, false},
        {"+8", 8, 8, false},
        {"-0", 0, 0, false},
        {"2147483648", -1, 9, false},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), 9, false},
        {"65535", 65535, 65535, false},
        {"65536", 65536, 9, false},
        {"1.5", -1, 9, false},
        {"1 2", -1, 9, false},
        {"+-1", -1, 9, false},
        {"", -1, 9, false},
        {" TRUE\t", -1, 9, true},
        {"false", -1, 9, false},
        {"yes", -1, 9, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionMethod::ToInt(c.text, -1), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(ExtensionMethod::ToUInt16(c.text, 9), c.asUInt16) << '"' << c.text << '"';
        EXPECT_EQ(ExtensionMethod::ToBool(c.text, false), c.asBool) << '"' << c.text << '"';
    }
    // The table passes false as the default, so it cannot tell a default from a plain false; with
    // true the difference shows.
    EXPECT_TRUE(ExtensionMethod::ToBool("maybe", true));
    EXPECT_EQ(ExtensionMethod::ToInt(Object(12), 0), 12);
    EXPECT_EQ(ExtensionMethod::ToInt(Object(), 5), 5);
    EXPECT_EQ(ExtensionMethod::ToInt(nlohmann::json("31"), 0), 31);
    EXPECT_TRUE(ExtensionMethod::ToBool(Object(true), false));
}

TEST(ExtensionMethod, RealConversionsGiveZeroForWhatDoesNotParse) {
    struct Case {
        const char* text;
        double value;
    };
    // The whole text has to be a number, so "1.5x" gives 0 and not 1.5. Too large a value such as
    // 1e400 also gives 0 and not infinity. Infinity is read in the spelling that ToStr writes,
    // while "inf" is not accepted.
    const std::vector<Case> cases = {
        {"1.5", 1.5},
        {" -2.25 ", -2.25},
        {"+3", 3.0},
        {"1,234.5", 1234.5},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"1e400", 0.0},
        {"abc", 0.0},
        {"", 0.0},
        {"1.5x", 0.0},
        {"inf", 0.0},
        {"0x10", 0.0},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionMethod::ToDouble(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ExtensionMethod::ToFloat(c.text), static_cast<float>(c.value)) << '"' << c.text << '"';
    }
    // NaN is unequal to itself, so a table row compared with EXPECT_EQ would fail.
    EXPECT_TRUE(std::isnan(ExtensionMethod::ToDouble("NaN")));
    // 1e39 fits a double but exceeds the float maximum of about 3.4e38, and gives 0 instead of
    // infinity.
    EXPECT_EQ(ExtensionMethod::ToFloat("1e39"), 0.0f);
    EXPECT_EQ(ExtensionMethod::ToDouble(Object(0.75)), 0.75);
}

TEST(ExtensionMethod, ToDateTimeReadsDatesAndTimesOrGivesTheDefault) {
    using namespace std::chrono;
    // Adds the clock parts to a calendar date. local_days carries no time zone, so the expected
    // values do not depend on the machine.
    auto at = [](int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0, int ms = 0) {
        return ExtensionMethod::DateTime(local_days(year{y} / month{m} / day{d})) + hours(h) + minutes(min) +
               seconds(s) + milliseconds(ms);
    };
    struct Case {
        const char* text;
        ExtensionMethod::DateTime value;
    };
    const auto none = ExtensionMethod::DefaultDateTime();
    // Slashes mean month first, and ".5" is 500 milliseconds. Dates are checked against the
    // calendar: 29 February exists in 2024 but not in 2023. Hour 24 and trailing text make the
    // whole input invalid; no part of it is kept.
    const std::vector<Case> cases = {
        {"2024-02-29", at(2024, 2, 29)},
        {" 2024-02-29 13:45:10.5 ", at(2024, 2, 29, 13, 45, 10, 500)},
        {"2024-01-02T03:04", at(2024, 1, 2, 3, 4)},
        {"12/31/2024 23:59:59", at(2024, 12, 31, 23, 59, 59)},
        {"2023-02-29", none},
        {"2024-13-01", none},
        {"2024-01-01 24:00", none},
        {"2024-01-01 10:00 junk", none},
        {"tomorrow", none},
        {"", none},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionMethod::ToDateTime(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(none, at(1, 1, 1));
}

TEST(ExtensionMethod, NullEmptyAndWhiteSpaceChecks) {
    const char* null = nullptr;
    EXPECT_TRUE(ExtensionMethod::IsNullOrEmpty(null));
    EXPECT_TRUE(ExtensionMethod::IsNullOrEmpty(""));
    EXPECT_TRUE(ExtensionMethod::IsNullOrEmpty(std::string()));
    EXPECT_FALSE(ExtensionMethod::IsNullOrEmpty(" "));
    EXPECT_TRUE(ExtensionMethod::IsNotNullOrEmpty(std::string("x")));
    EXPECT_FALSE(ExtensionMethod::IsNotNullOrEmpty(null));

    EXPECT_TRUE(ExtensionMethod::IsNullOrWhiteSpace(null));
    EXPECT_TRUE(ExtensionMethod::IsNullOrWhiteSpace(""));
    EXPECT_TRUE(ExtensionMethod::IsNullOrWhiteSpace(" \t\r\n"));
    EXPECT_TRUE(ExtensionMethod::IsNullOrWhiteSpace("\u3000\u00a0"));  // ideographic and no-break space
    EXPECT_FALSE(ExtensionMethod::IsNullOrWhiteSpace(" x "));
    EXPECT_FALSE(ExtensionMethod::IsNullOrWhiteSpace("\xe3\x80"));  // a cut-off sequence is not white space
}
