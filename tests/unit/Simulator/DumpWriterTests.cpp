#include "Simulator/Controllers/DumpWriter.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using Dravin::Simulator::Controllers::DumpWriter;
using Dravin::Testing::HangLimit;
using Clock = std::chrono::steady_clock;

namespace {

// Each write as the writer made it.
class WriteLog {
public:
    struct Write {
        std::size_t index;
        Clock::time_point at;
        std::thread::id thread;
    };

    void Record(std::size_t index) {
        std::lock_guard lock(mutex_);
        writes_.push_back({index, Clock::now(), std::this_thread::get_id()});
        changed_.notify_all();
    }

    // Waits until a write satisfies `wanted`; false after 30 s.
    template <typename Wanted>
    bool WaitFor(Wanted wanted) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, HangLimit, [&] {
            for (const auto& write : writes_) {
                if (wanted(write)) return true;
            }
            return false;
        });
    }

    std::vector<Write> Writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Write> writes_;
};

std::size_t CountOf(const std::vector<WriteLog::Write>& writes, std::size_t index, Clock::time_point from,
                    Clock::time_point until) {
    std::size_t count = 0;
    for (const auto& write : writes) count += write.index == index && write.at >= from && write.at <= until;
    return count;
}

}  // namespace

TEST(DumpWriter, WritesOnItsOwnThreadAtMostEveryIntervalWhileChangesArriveAndTheLastChangeToo) {
    WriteLog log;
    DumpWriter writer(3, [&log](std::size_t index) { log.Record(index); });
    const auto test = std::this_thread::get_id();

    writer.Changed(1);
    ASSERT_TRUE(log.WaitFor([](const auto& write) { return write.index == 1; })) << "a change was never written";

    // A stream of changes to two dumps, one every millisecond.
    const auto from = Clock::now();
    std::size_t changes = 0;
    while (Clock::now() - from < std::chrono::milliseconds{350}) {
        writer.Changed(0);
        writer.Changed(1);
        ++changes;
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    const auto until = Clock::now();
    // The writer may have taken the stream's last changes before `until`; changes made after
    // it must be written after it, whether they find a write pending or not.
    writer.Changed(0);
    writer.Changed(1);
    // The writes' own times are no earlier than when the writer chose them, so however slow
    // the machine, no more than one per interval falls within the stream, plus one.
    const auto mostPerDump = static_cast<std::size_t>((until - from) / DumpWriter::MinimumInterval) + 1;
    ASSERT_TRUE(log.WaitFor([&](const auto& write) { return write.index == 0 && write.at > until; }))
        << "the last change of dump 0 was never written";
    ASSERT_TRUE(log.WaitFor([&](const auto& write) { return write.index == 1 && write.at > until; }))
        << "the last change of dump 1 was never written";
    const auto writes = log.Writes();
    EXPECT_LE(CountOf(writes, 0, from, until), mostPerDump) << changes << " changes";
    EXPECT_LE(CountOf(writes, 1, from, until), mostPerDump) << changes << " changes";
    EXPECT_EQ(CountOf(writes, 2, Clock::time_point::min(), Clock::time_point::max()), 0u)
        << "an unchanged dump was written";
    for (const auto& write : writes) EXPECT_NE(write.thread, test) << "written on the thread that reported the change";
}

TEST(DumpWriter, FinishingWritesEveryDumpOnceMoreAndLaterChangesAreIgnored) {
    WriteLog log;
    const auto test = std::this_thread::get_id();
    {
        DumpWriter writer(3, [&log](std::size_t index) { log.Record(index); });
        writer.Finish();
        const auto writes = log.Writes();
        ASSERT_EQ(writes.size(), 3u);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].index, i);
            EXPECT_NE(writes[i].thread, test);
        }
        writer.Changed(0);
        writer.Finish();
    }
    EXPECT_EQ(log.Writes().size(), 3u);
}
