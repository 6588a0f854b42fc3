/*
 * Splits a system clock instant into local calendar fields and milliseconds.
 */
#include "Core/Architecture/Logger/LocalTimestamp.h"

#include <ctime>

namespace Dravin::Architecture::Logger {

LocalTimestamp LocalTimestamp::Now() noexcept { return FromSystemTime(std::chrono::system_clock::now()); }

LocalTimestamp LocalTimestamp::FromSystemTime(std::chrono::system_clock::time_point time) noexcept {
    using namespace std::chrono;
    // floor, not a cast: instants before 1970 must not round towards the next second.
    const auto seconds = floor<std::chrono::seconds>(time);
    // Never negative thanks to the floor: 0.25 s before 1970 becomes second -1 plus 750 ms.
    const auto millisecond = static_cast<int>(duration_cast<milliseconds>(time - seconds).count());
    const std::time_t whole = system_clock::to_time_t(seconds);
    std::tm local{};
    // localtime_r fills the caller's own struct, so threads don't share a buffer. On failure the
    // default 1970-01-01 00:00:00.000 is returned.
    if (localtime_r(&whole, &local) == nullptr) {
        return LocalTimestamp{};
    }
    return LocalTimestamp{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min,         local.tm_sec,     millisecond};
}

}  // namespace Dravin::Architecture::Logger
