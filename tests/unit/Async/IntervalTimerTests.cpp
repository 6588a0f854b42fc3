/*
 * Checks that a repeating timer runs its handler once per interval, never overlaps its own runs,
 * and stays stopped once stopped, whether from inside the handler or from another thread. With the
 * manual timer service time moves only on Advance, so run counts are exact and Pending shows
 * whether a next run is scheduled. One test uses the current timer service with real sleeps to
 * look for overlapping runs.
 */
#include "Core/Architecture/Async/IntervalTimer.h"
#include "Core/Architecture/Async/TimerService.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/UnobservedFailures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using Dravin::Architecture::Async::IntervalTimer;
using Dravin::Architecture::Async::TimerService;
using Dravin::Testing::ManualTimerService;
using Dravin::Testing::UnobservedFailures;

TEST(IntervalTimer, RunsEveryIntervalOnTheManualClockUntilStopped) {
    auto timers = std::make_shared<ManualTimerService>();
    int runs = 0;
    auto timer = IntervalTimer::Create(timers, 4ms, [&] { ++runs; });
    timers->Advance(8ms);
    EXPECT_EQ(runs, 0) << "created stopped";

    timer->Start();
    timer->Start();  // a second Start changes nothing
    timers->Advance(3ms);
    EXPECT_EQ(runs, 0);
    timers->Advance(1ms);
    EXPECT_EQ(runs, 1) << "one advance moves it";
    // One advance covers each interval it spans: 40 ms at 4 ms gives ten more runs, 1 + 10 = 11.
    timers->Advance(40ms);
    EXPECT_EQ(runs, 11);

    timer->Stop();
    EXPECT_FALSE(timer->IsEnabled());
    timers->Advance(40ms);
    EXPECT_EQ(runs, 11);
    EXPECT_EQ(timers->Pending(), 0u);

    // The 40 ms that passed while stopped are not made up; the next run comes 4 ms after this
    // Start.
    timer->Start();
    timers->Advance(4ms);
    EXPECT_EQ(runs, 12) << "a restart counts a whole interval";
}

TEST(IntervalTimer, StandsStillWhileItsHandlerRunsAndCountsFromTheEnd) {
    auto timers = std::make_shared<ManualTimerService>();
    std::vector<std::size_t> pendingDuringRun;
    // Reads Pending from inside the run: 0 means that no further run is scheduled until this one
    // ends.
    auto timer = IntervalTimer::Create(timers, 4ms, [&] { pendingDuringRun.push_back(timers->Pending()); });
    timer->Start();
    timers->Advance(12ms);
    EXPECT_EQ(pendingDuringRun, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(timers->Pending(), 1u) << "the next run is scheduled when the handler ends";
}

TEST(IntervalTimer, StopAndStartFromItsOwnHandler) {
    auto timers = std::make_shared<ManualTimerService>();
    int runs = 0;
    // Declared before Create so that the handler can capture it by reference; it is assigned
    // before the first run reads it.
    std::shared_ptr<IntervalTimer> timer;
    timer = IntervalTimer::Create(timers, 4ms, [&] {
        ++runs;
        timer->Stop();  // must not wait for itself
        // Run 1 at 4 ms leaves the timer started and run 2 at 8 ms leaves it stopped, so the other
        // 32 ms add nothing.
        if (runs == 1) timer->Start();
    });
    timer->Start();
    timers->Advance(40ms);
    EXPECT_EQ(runs, 2) << "restarted in the first run, stopped for good in the second";
    EXPECT_EQ(timers->Pending(), 0u);
}

TEST(IntervalTimer, AFailingHandlerIsReportedAndTheTimerGoesOn) {
    UnobservedFailures failures;
    auto timers = std::make_shared<ManualTimerService>();
    int runs = 0;
    auto timer = IntervalTimer::Create(timers, 4ms, [&] {
        if (++runs == 1) throw std::runtime_error("tick failed");
    });
    timer->Start();
    timers->Advance(8ms);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(failures.Messages(), (std::vector<std::string>{"tick failed"}));
}

TEST(IntervalTimer, RunsNeverOverlapOnThePool) {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> runs{0};
    std::latch enough(20);
    auto timer = IntervalTimer::Create(TimerService::Current(), 1ms, [&] {
        const int now = ++inside;
        most = std::max(most.load(), now);
        std::this_thread::sleep_for(2ms);  // longer than the interval
        --inside;
        // Runs can pass 20 before Stop takes effect, and a latch must not be counted below zero.
        if (++runs <= 20) enough.count_down();
    });
    timer->Start();
    enough.wait();
    timer->Stop();
    const int stoppedAt = runs;
    EXPECT_EQ(most, 1);
    EXPECT_EQ(inside, 0) << "Stop waited for the run in progress";
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(runs, stoppedAt) << "no run after Stop";
}

TEST(IntervalTimer, StopFromAnotherThreadWaitsForTheRunInProgress) {
    auto timers = std::make_shared<ManualTimerService>();
    std::promise<void> entered;
    std::promise<void> stopping;
    std::atomic<bool> ended{false};
    auto timer = IntervalTimer::Create(timers, 4ms, [&] {
        // A promise can be set only once, so the test advances by a single interval to get a
        // single run.
        entered.set_value();
        stopping.get_future().wait();
        std::this_thread::sleep_for(10ms);  // gives a Stop that does not wait the time to return
        ended = true;
    });
    timer->Start();
    // Advance does not return while the handler is blocked, so it needs a thread of its own.
    std::thread advancing([&] { timers->Advance(4ms); });
    entered.get_future().wait();
    // A plain bool is enough, as it is read only after joining the thread that writes it.
    bool endedWhenStopReturned = false;
    std::thread stopper([&] {
        // Releases the handler just before Stop, so its sleep keeps the run in progress while Stop
        // is called.
        stopping.set_value();
        timer->Stop();
        endedWhenStopReturned = ended;
    });
    stopper.join();
    advancing.join();
    EXPECT_TRUE(endedWhenStopReturned);
    EXPECT_EQ(timers->Pending(), 0u) << "no next run scheduled after Stop";
}
