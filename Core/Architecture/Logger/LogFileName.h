#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Logger {

// The name of one rolling log file: "Log - yyyyMMdd.log" for the first file of a day,
// "Log - yyyyMMdd_NNN.log" (at least three digits) for the ones after it. Ordered by
// date, then sequence, which is the order the files were started in.
struct LogFileName {
    int Date = 0;      // yyyymmdd
    int Sequence = 0;  // 0 for the file without a number

    // Nothing for a name of another pattern or with an impossible date.
    static std::optional<LogFileName> Parse(std::string_view fileName) noexcept;
    std::string ToString() const;

    friend auto operator<=>(const LogFileName&, const LogFileName&) = default;
};

}  // namespace Dravin::Architecture::Logger
