#pragma once

#include <benchmark/benchmark.h>

// A benchmark of whole program or browser runs: each repetition is one fresh run whose own
// clock (manual time) counts, and only the summary of ten is worth showing.
inline void TenProcessRuns(benchmark::internal::Benchmark* runs) {
    runs->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10);
    runs->ReportAggregatesOnly(true);
}
