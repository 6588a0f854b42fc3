#pragma once

#include <cstdlib>
#include <string>

// The program that a benchmark of whole runs starts: the one built beside it, or the one
// DRAVIN_BENCH_PROGRAM names (another build's, so that two builds can be measured under
// the same load).
inline std::string MeasuredProgram() {
    const char* other = std::getenv("DRAVIN_BENCH_PROGRAM");
    return other != nullptr && *other != '\0' ? std::string(other) : std::string(DRAVIN_PROGRAM);
}
