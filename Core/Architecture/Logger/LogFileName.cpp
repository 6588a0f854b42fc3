/*
 * Converts between rolling log file names and their date and sequence. Parse strips the fixed
 * prefix and extension, then checks the eight date digits and the optional number; ToString puts
 * the same pattern together again.
 */
#include "Core/Architecture/Logger/LogFileName.h"

#include <fmt/format.h>

namespace Dravin::Architecture::Logger {

namespace {

constexpr std::string_view prefix = "Log - ";
constexpr std::string_view extension = ".log";
// Nine digits reach at most 999999999, which fits a 32-bit int, so digitsValue needs no overflow
// check of its own.
constexpr std::size_t maxSequenceDigits = 9;

std::optional<int> digitsValue(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Splits yyyymmdd by division: 20240229 gives 2024, 2 and 29, valid because 2024 is a leap year;
// 20230229 is refused.
bool isValidDate(int date) {
    const int year = date / 10000;
    const int month = date / 100 % 100;
    const int day = date % 100;
    if (year < 1 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    constexpr int daysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= daysInMonth[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

std::optional<LogFileName> LogFileName::Parse(std::string_view fileName) noexcept {
    if (!fileName.starts_with(prefix) || !fileName.ends_with(extension)) {
        return std::nullopt;
    }
    // Can't underflow: prefix and extension share no characters, so a name that passed both tests
    // has at least their combined length.
    std::string_view stem = fileName.substr(prefix.size(), fileName.size() - prefix.size() - extension.size());
    if (stem.size() < 8) {
        return std::nullopt;
    }
    const auto date = digitsValue(stem.substr(0, 8));
    if (!date || !isValidDate(*date)) {
        return std::nullopt;
    }
    stem.remove_prefix(8);
    if (stem.empty()) {
        return LogFileName{*date, 0};
    }
    // The size less one leaves out the underscore: "_007" has 3 digits and passes, "_07" doesn't.
    if (stem.front() != '_' || stem.size() - 1 < 3 || stem.size() - 1 > maxSequenceDigits) {
        return std::nullopt;
    }
    const auto sequence = digitsValue(stem.substr(1));
    if (!sequence) {
        return std::nullopt;
    }
    return LogFileName{*date, *sequence};
}

std::string LogFileName::ToString() const {
    if (Sequence == 0) {
        return fmt::format("{}{:08}{}", prefix, Date, extension);
    }
    return fmt::format("{}{:08}_{:03}{}", prefix, Date, Sequence, extension);
}

}  // namespace Dravin::Architecture::Logger
