#pragma once

#include <benchmark/benchmark.h>

#include <string>

// A figure printed beside the target it is held to, and their ratio: `name` with
// `name_ceiling` (at most) or `name_floor` (at least), and `name_ratio` = figure / target,
// so a ratio at most 1 meets a ceiling and at least 1 meets a floor. A target of 0 (nothing
// lost) has no ratio.
inline void FigureWithCeiling(benchmark::State& state, const std::string& name, double value, double ceiling) {
    state.counters[name] = value;
    state.counters[name + "_ceiling"] = ceiling;
    if (ceiling != 0) state.counters[name + "_ratio"] = value / ceiling;
}

inline void FigureWithFloor(benchmark::State& state, const std::string& name, double value, double floor) {
    state.counters[name] = value;
    state.counters[name + "_floor"] = floor;
    if (floor != 0) state.counters[name + "_ratio"] = value / floor;
}
