/*
 * Drives a DispatcherTimer with a manual clock, so no real time passes, and counts its ticks on a
 * separate UI thread. The counters are atomic because that thread writes them and the test reads
 * them.
 */
#include "Platform/AppModel/DispatcherTimer.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/UiThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace Dravin::Platform::AppModel {
namespace {

using namespace std::chrono_literals;

TEST(DispatcherTimer, TicksEachIntervalOnTheUiThreadUntilStopped) {
    Testing::ManualTimeScope time;
    Testing::UiThread ui;
    auto timer = DispatcherTimer::Create(ui.Dispatcher());
    std::atomic<int> ticks{0};
    std::atomic<int> offThread{0};
    timer->Tick.Add([&] {
        ++ticks;
        if (!ui.Dispatcher()->HasThreadAccess()) ++offThread;
    });
    timer->Interval(1s);
    timer->Start();
    auto advance = [&](std::chrono::milliseconds span) {
        // Draining after each step lets the ticks queued on the UI thread run before they are
        // counted.
        time.Timers().Advance(span);
        ui.Drain();
    };

    advance(999ms);
    EXPECT_EQ(ticks.load(), 0);
    advance(1ms);
    // The first tick came at 1000 ms; two more seconds bring those at 2000 and 3000 ms, three in
    // all.
    advance(2s);
    EXPECT_EQ(ticks.load(), 3);

    timer->Start();  // a restart begins a new period
    advance(500ms);
    EXPECT_EQ(ticks.load(), 3);
    advance(500ms);
    // One tick, not two: the restart replaces the running period instead of adding another beside
    // it.
    EXPECT_EQ(ticks.load(), 4);

    timer->Stop();
    advance(5s);
    EXPECT_EQ(ticks.load(), 4);
    EXPECT_FALSE(timer->IsEnabled());
    EXPECT_EQ(time.Timers().Pending(), 0u);
    EXPECT_EQ(offThread.load(), 0);
}

}  // namespace
}  // namespace Dravin::Platform::AppModel
