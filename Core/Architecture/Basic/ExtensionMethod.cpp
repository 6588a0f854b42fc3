/*
 * Turns values into text and text back into numbers, flags and dates. The conversion templates in
 * the header first make text with ToStr and then call the Parse functions here, which trim blanks
 * and answer with a default or zero when the text does not parse as a whole. Date reading passes
 * one shared position through small readers, each continuing where the previous one stopped. Both
 * number writers use one routine that rearranges the digits of the shortest scientific form.
 */
#include "Core/Architecture/Basic/ExtensionMethod.h"

#include "Core/Architecture/Basic/AsciiText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace Dravin::Architecture::Basic {

namespace {

// Optional sign and decimal digits, blanks around; nothing else.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = AsciiText::TrimBlanks(text);
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both checks count: "12x" parses as 12 but stops before the end, and a number beyond 64 bits
    // reports an error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Optional sign, then digits with "," grouping, point and exponent, or the names of the
// special values.
template <typename T>
T parseReal(std::string_view text) {
    text = AsciiText::TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (AsciiText::EqualsIgnoringCase(text, "Infinity")) {
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    }
    if (AsciiText::EqualsIgnoringCase(text, "NaN")) return std::numeric_limits<T>::quiet_NaN();
    // from_chars would itself accept a minus sign and words such as "inf"; requiring a digit or
    // point first makes "--5" and "inf" read as 0.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) return T{};

    std::string plain;
    plain.reserve(text.size());
    bool inIntegerPart = true;
    for (const char c : text) {
        if (c == '.' || c == 'e' || c == 'E') inIntegerPart = false;
        // Commas are dropped wherever they stand before the point or exponent, whatever the group
        // size: "1,234.5" and "12,34.5" both read as 1234.5. A later comma is kept and makes the
        // parse fail.
        if (c == ',' && inIntegerPart) continue;
        plain.push_back(c);
    }
    T value{};
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size()) return T{};
    return negative ? -value : value;
}

// The shortest text that reads back as the same value: fixed notation while the decimal
// exponent lies in (-5, precision), otherwise "d.dddE+XX".
template <typename T>
std::string roundTripText(T value, int precision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

    std::array<char, 64> buffer{};
    // Without a precision argument to_chars gives the fewest digits that restore the value
    // exactly; `precision` only decides the notation further down and never rounds.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

    const std::size_t e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    const int exponent = std::stoi(std::string(scientific.substr(e + 1)));
    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }

    std::string text = sign;
    // With precision 15, 1234.5 arrives as "1.2345e+03": digits 12345, exponent 3, so four digits
    // go before the point. 100 arrives as "1e+02" and gets two zeros appended; 1e15 has exponent
    // 15 and leaves this branch to become "1E+15".
    if (exponent > -5 && exponent < precision) {
        if (exponent >= 0) {
            const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                text += digits + std::string(integerDigits - digits.size(), '0');
            } else {
                text += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
            }
        } else {
            // 0.00012 has exponent -4, so three zeros come between the point and the digits 12.
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        return text;
    }
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    text += exponent < 0 ? "E-" : "E+";
    // The exponent has at least two digits: 0.00001 gives "1E-05".
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
    return text;
}

// Reads `count` (or, when `upTo`, 1 to `count`) decimal digits at `pos`.
std::optional<int> readDigits(std::string_view text, std::size_t& pos, std::size_t count, bool upTo = false) {
    int value = 0;
    std::size_t read = 0;
    while (read < count && pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++read;
    }
    // On failure `pos` stays after the digits already read, so a caller that wants another try
    // must restore it.
    if (read == 0 || (!upTo && read != count)) return std::nullopt;
    return value;
}

// Moves `pos` only on a match, which lets readTime probe for the optional seconds and fraction.
bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Checks only the shape: 2024-02-30 comes back as a value, and ParseDateTime refuses it through
// ok().
std::optional<std::chrono::year_month_day> readDate(std::string_view text, std::size_t& pos) {
    using namespace std::chrono;
    const std::size_t start = pos;
    // yyyy-MM-dd
    if (auto y = readDigits(text, pos, 4); y && expect(text, pos, '-')) {
        auto m = readDigits(text, pos, 2, true);
        if (m && expect(text, pos, '-')) {
            if (auto d = readDigits(text, pos, 2, true)) {
                return year_month_day{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
            }
        }
        return std::nullopt;
    }
    // M/d/yyyy
    pos = start;
    // The position had to go back to the start because the first attempt consumes digits even when
    // it fails: for "12/31/2024" it takes "12" before finding fewer than four.
    auto m = readDigits(text, pos, 2, true);
    if (!m || !expect(text, pos, '/')) return std::nullopt;
    auto d = readDigits(text, pos, 2, true);
    if (!d || !expect(text, pos, '/')) return std::nullopt;
    auto y = readDigits(text, pos, 4);
    if (!y) return std::nullopt;
    return year_month_day{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
}

// HH:mm[:ss[.f...]] as milliseconds since midnight.
std::optional<std::chrono::milliseconds> readTime(std::string_view text, std::size_t& pos) {
    auto hours = readDigits(text, pos, 2, true);
    if (!hours || !expect(text, pos, ':')) return std::nullopt;
    auto minutes = readDigits(text, pos, 2);
    if (!minutes) return std::nullopt;
    int seconds = 0;
    int millis = 0;
    if (expect(text, pos, ':')) {
        auto s = readDigits(text, pos, 2);
        if (!s) return std::nullopt;
        seconds = *s;
        if (expect(text, pos, '.')) {
            // The weight falls 100, 10, 1, 0, so ".5" is 500 ms and ".1239" is 123 ms. Digits
            // after the third add nothing yet are still consumed, since ParseDateTime requires the
            // whole text to be read.
            int scale = 100;
            std::size_t read = 0;
            while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                millis += (text[pos] - '0') * scale;
                scale /= 10;
                ++pos;
                ++read;
            }
            if (read == 0) return std::nullopt;
        }
    }
    if (*hours > 23 || *minutes > 59 || seconds > 59) return std::nullopt;
    return std::chrono::hours(*hours) + std::chrono::minutes(*minutes) + std::chrono::seconds(seconds) +
           std::chrono::milliseconds(millis);
}

// One code point of UTF-8 text at `pos`, or nullopt for a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& pos) {
    // Needs `pos` below text.size(). The lead byte is passed over before any check, so each call
    // advances the loop in IsNullOrWhiteSpace.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;
    std::size_t length = 0;
    char32_t value = 0;
    // The lead byte's top bits tell how many continuation bytes follow, each adding six bits: C2
    // A0 gives (0x02 << 6) | 0x20 = 0xA0, the no-break space.
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    return value;
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

ExtensionMethod::DateTime ExtensionMethod::DefaultDateTime() {
    using namespace std::chrono;
    return DateTime(local_days(year{1} / January / 1));
}

std::string ExtensionMethod::ObjectText(const Event::Object& value) {
    if (value.IsNull()) return {};
    if (const auto* text = value.As<std::string>()) return *text;
    if (const auto* text = value.As<std::string_view>()) return std::string(*text);
    if (const auto* flag = value.As<bool>()) return BoolText(*flag);
    // float has its own branch because widening would change the text: 0.1f reads "0.1", but as a
    // double it would read "0.10000000149011612".
    if (const auto* number = value.As<float>()) return NumberText(*number);
    if (const auto* number = value.As<double>()) return NumberText(*number);
    if (const auto* json = value.As<nlohmann::json>()) return JsonText(*json);
    if (const auto* json = value.As<nlohmann::ordered_json>()) return JsonText(*json);
    // Types without a branch above are tried as JSON; a std::exception from that conversion ends
    // as empty text instead of reaching the caller.
    try {
        return JsonText(value.ToJson());
    } catch (const std::exception&) {
        return {};  // a value without a text form
    }
}

std::string ExtensionMethod::NumberText(double value) { return roundTripText(value, 15); }

std::string ExtensionMethod::NumberText(float value) { return roundTripText(value, 7); }

std::int32_t ExtensionMethod::ParseInt32(std::string_view text, std::int32_t defaultValue) {
    const auto value = parseInteger(text);
    // The range check keeps the cast from wrapping: 3000000000 parses as 64 bits but gives the
    // default.
    return value && std::in_range<std::int32_t>(*value) ? static_cast<std::int32_t>(*value) : defaultValue;
}

std::uint16_t ExtensionMethod::ParseUInt16(std::string_view text, std::uint16_t defaultValue) {
    const auto value = parseInteger(text);
    return value && std::in_range<std::uint16_t>(*value) ? static_cast<std::uint16_t>(*value) : defaultValue;
}

bool ExtensionMethod::ParseBool(std::string_view text, bool defaultValue) {
    text = AsciiText::TrimBlanks(text);
    if (AsciiText::EqualsIgnoringCase(text, "True")) return true;
    if (AsciiText::EqualsIgnoringCase(text, "False")) return false;
    return defaultValue;
}

float ExtensionMethod::ParseFloat(std::string_view text) { return parseReal<float>(text); }

double ExtensionMethod::ParseDouble(std::string_view text) { return parseReal<double>(text); }

ExtensionMethod::DateTime ExtensionMethod::ParseDateTime(std::string_view text) {
    using namespace std::chrono;
    text = AsciiText::TrimBlanks(text);
    std::size_t pos = 0;
    const auto date = readDate(text, pos);
    if (!date || !date->ok()) return DefaultDateTime();
    milliseconds timeOfDay{0};
    // A date alone means midnight. After a separator a complete time must follow, so "2024-01-01T"
    // gives the default.
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return DefaultDateTime();
        ++pos;
        const auto time = readTime(text, pos);
        if (!time || pos != text.size()) return DefaultDateTime();
        timeOfDay = *time;
    }
    return DateTime(local_days(*date)) + timeOfDay;
}

bool ExtensionMethod::IsNullOrWhiteSpace(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = nextCodePoint(text, pos);
        // A malformed sequence counts as content, so such text is not blank; empty text skips the
        // loop and is.
        if (!c || !isWhiteSpace(*c)) return false;
    }
    return true;
}

}  // namespace Dravin::Architecture::Basic
