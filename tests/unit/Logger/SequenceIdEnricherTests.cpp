/*
 * Lets eight threads log at the same time, then checks that the captured events are numbered
 * without gaps and that each writer kept one thread id of its own. The capture object exists
 * before the first write, and the log is closed before the events are read.
 */
#include "Core/Architecture/Logger/Log.h"
#include "fixtures/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace Dravin::Architecture::Logger {
namespace {

TEST(SequenceIdEnricher, NumbersAreGapFreeFromOneAndThreadIdsStablePerThread) {
    Testing::CapturedLog captured(LogEventLevel::Debug);
    constexpr int threads = 8;
    constexpr int perThread = 500;
    std::vector<std::jthread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                Log::Debug("writer {0}", t);
                Log::Verbose("dropped, takes no number");
            }
        });
    }
    // Destroying a std::jthread joins it, so all writes have been issued before the log is closed.
    writers.clear();
    Log::CloseAndFlush();

    const auto events = captured.Events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<std::int64_t> sequence;
    std::map<std::string, std::set<std::int32_t>> threadIdsByWriter;
    for (const LogEvent& logEvent : events) {
        sequence.push_back(logEvent.SequenceId);
        threadIdsByWriter[logEvent.Message].insert(logEvent.ThreadId);
    }
    // Threads interleave freely, so the numbers are sorted first. The 4000 events must then read 1
    // to 4000, which a number spent on a dropped Verbose call would break.
    std::sort(sequence.begin(), sequence.end());
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        ASSERT_EQ(sequence[i], static_cast<std::int64_t>(i + 1));
    }
    std::set<std::int32_t> distinct;
    for (const auto& [writer, ids] : threadIdsByWriter) {
        EXPECT_EQ(ids.size(), 1u) << writer;
        distinct.insert(*ids.begin());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads));
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
