#pragma once

#include <chrono>

namespace Dravin::Architecture::Logger {

// A wall-clock instant in local time, down to the millisecond, as a log line shows it.
struct LocalTimestamp {
    int Year = 1970;
    int Month = 1;  // 1..12
    int Day = 1;    // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    static LocalTimestamp Now() noexcept;
    static LocalTimestamp FromSystemTime(std::chrono::system_clock::time_point time) noexcept;

    // The local calendar day as yyyymmdd.
    constexpr int DateKey() const noexcept { return Year * 10000 + Month * 100 + Day; }

    friend bool operator==(const LocalTimestamp&, const LocalTimestamp&) = default;
};

}  // namespace Dravin::Architecture::Logger
