/*
 * Checks the index range that BytesCompare::Diff reports for two byte arrays, and that ids taken
 * by four threads at once have neither gaps nor repeats. Ids may have been handed out before the
 * test starts, so they are judged by their distance from each other and not by fixed numbers.
 */
#include "Core/Architecture/Basic/BytesCompare.h"
#include "Core/Architecture/Basic/ThreadSafeIncrementer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace Dravin::Architecture::Basic;

TEST(BytesCompare, DiffFindsTheFirstAndLastDifferingIndex) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        Bytes a, b;
        CompareResult expected;
    };
    // Both ends of a range are inclusive, so an empty array ends at -1. Bytes inside the range may
    // be equal: {1, 4} covers indexes 2 and 3, which match.
    const std::vector<Case> cases = {
        {"one byte differs", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 9, 4, 5}, {3, 3}},
        {"a span differs", {0, 1, 2, 3, 4, 5}, {0, 7, 2, 3, 7, 5}, {1, 4}},
        {"first and last", {1, 2, 3}, {0, 2, 4}, {0, 2}},
        {"equal arrays give the whole range", {1, 2, 3}, {1, 2, 3}, {0, 2}},
        {"different lengths give the whole of a", {1, 2, 3, 4}, {1, 2}, {0, 3}},
        {"an empty a", {}, {1, 2}, {0, -1}},
        {"both empty", {}, {}, {0, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(BytesCompare::Diff(c.a, c.b), c.expected) << c.name;
}

TEST(ThreadSafeIncrementer, HandsOutEachIdOnceAcrossThreads) {
    constexpr int threads = 4;
    constexpr int perThread = 1000;
    // Sized up front, so the outer vector does not move and each thread can append to its own list
    // without a lock.
    std::vector<std::vector<std::int32_t>> taken(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&taken, t] {
            for (int i = 0; i < perThread; ++i) taken[t].push_back(ThreadSafeIncrementer::GetNextId());
        });
    }
    for (auto& worker : workers) worker.join();

    std::vector<std::int32_t> all;
    for (const auto& ids : taken) all.insert(all.end(), ids.begin(), ids.end());
    std::ranges::sort(all);
    EXPECT_GE(all.front(), 1);
    EXPECT_EQ(all.back() - all.front() + 1, threads * perThread);
    EXPECT_EQ(std::ranges::adjacent_find(all), all.end());
}
