/*
 * Checks that an action given to JsStyleTimeout::Set runs once after its delay, unless Clear gets
 * to it first, in which case Clear answers true. Most tests install a manual clock, so timers fire
 * only inside Advance and no test time is spent waiting. Two tests deal with a Clear that meets a
 * firing timer: one forces the meeting with a special timer service, the other races the real pool
 * many times. They show that for each id either the action or Clear wins.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsStyleTimeout.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/UnobservedFailures.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Dravin::Architecture::Basic;
using namespace std::chrono_literals;
using Dravin::Testing::HangLimit;
using Dravin::Testing::ManualTimeScope;

namespace {

// A timer that fires at the very moment it is cancelled: Cancel first runs the callback,
// as the pool would when the delay ran out on another thread just then.
class FiresWhenCancelled final : public Dravin::Architecture::Async::ITimerService {
public:
    // Ignores the delay, since stored callbacks are run from Cancel and nowhere else.
    TimerId Schedule(std::chrono::nanoseconds, Callback callback) override {
        std::lock_guard lock(mutex_);
        callbacks_[++lastId_] = std::move(callback);
        return lastId_;
    }
    bool Cancel(TimerId id) override {
        Callback callback;
        {
            // The callback is taken out under the lock but called after its release. The mutex is
            // not recursive, so a callback that scheduled or cancelled a timer here would
            // otherwise deadlock. An unknown id makes at() throw.
            std::lock_guard lock(mutex_);
            callback = std::move(callbacks_.at(id));
            callbacks_.erase(id);
        }
        callback();
        // The callback has already run, so the timer cannot be reported as cancelled.
        return false;
    }

private:
    std::mutex mutex_;
    TimerId lastId_ = 0;
    std::map<TimerId, Callback> callbacks_;
};

}  // namespace

TEST(JsStyleTimeout, RunsOnceAfterTheDelay) {
    ManualTimeScope time;
    int runs = 0;
    JsStyleTimeout::Set([&] { ++runs; }, 1000);
    time.Timers().Advance(999ms);
    EXPECT_EQ(runs, 0);
    time.Timers().Advance(1ms);
    EXPECT_EQ(runs, 1);
    time.Timers().Advance(10s);
    EXPECT_EQ(runs, 1);
}

TEST(JsStyleTimeout, IdsCountUpFromOne) {
    ManualTimeScope time;
    const auto first = JsStyleTimeout::Set([] {}, 10);
    const auto second = JsStyleTimeout::Set([] {}, 10);
    const auto third = JsStyleTimeout::Set([] {}, 10);
    // Ids go on counting through the process, so tests that ran earlier may have used up 1; just
    // the step between ids is fixed.
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    // Lets the three timers run out, so that none is still pending when the scope ends.
    time.Timers().Advance(10ms);
}

TEST(JsStyleTimeout, ClearKeepsThePendingActionFromRunning) {
    ManualTimeScope time;
    bool ran = false;
    const auto id = JsStyleTimeout::Set([&] { ran = true; }, 1000);
    EXPECT_TRUE(JsStyleTimeout::Clear(id));
    EXPECT_EQ(time.Timers().Pending(), 0u);  // the timer is released, not left to expire
    time.Timers().Advance(2s);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(JsStyleTimeout::Clear(id));
}

TEST(JsStyleTimeout, ClearOfARunOrUnknownIdDoesNothing) {
    ManualTimeScope time;
    int runs = 0;
    const auto done = JsStyleTimeout::Set([&] { ++runs; }, 5);
    const auto other = JsStyleTimeout::Set([&] { ++runs; }, 50);
    time.Timers().Advance(5ms);
    EXPECT_FALSE(JsStyleTimeout::Clear(done));
    EXPECT_FALSE(JsStyleTimeout::Clear(-1));
    EXPECT_FALSE(JsStyleTimeout::Clear(0));
    time.Timers().Advance(50ms);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(JsStyleTimeout::Clear(other));
}

TEST(JsStyleTimeout, AnActionClearingItselfWhileRunningChangesNothing) {
    ManualTimeScope time;
    std::int32_t id = 0;
    // Starts as true, so the expected false can come only from the Clear inside the action.
    bool clearedItself = true;
    // The action reads id by reference after Set has assigned it; this order holds because the
    // manual clock runs nothing before Advance.
    id = JsStyleTimeout::Set([&] { clearedItself = JsStyleTimeout::Clear(id); }, 1);
    time.Timers().Advance(1ms);
    EXPECT_FALSE(clearedItself);
}

TEST(JsStyleTimeout, AThrowingActionIsReportedAndOthersStillRun) {
    ManualTimeScope time;
    Dravin::Testing::UnobservedFailures failures;
    bool laterRan = false;
    JsStyleTimeout::Set([] { throw std::runtime_error("check failed"); }, 1);
    JsStyleTimeout::Set([&] { laterRan = true; }, 2);
    // Both timers fall due in this one step, so the exception of the first must not escape and
    // keep the second from running.
    time.Timers().Advance(2ms);
    EXPECT_EQ(failures.Messages(), std::vector<std::string>{"check failed"});
    EXPECT_TRUE(laterRan);
}

TEST(JsStyleTimeout, RefusesWhatItCannotSchedule) {
    ManualTimeScope time;
    EXPECT_THROW(JsStyleTimeout::Set([] {}, -1), ArgumentException);
    EXPECT_THROW(JsStyleTimeout::Set(nullptr, 10), ArgumentException);
    // The arguments have to be checked before a timer is scheduled, or a refused call would leave
    // one behind.
    EXPECT_EQ(time.Timers().Pending(), 0u);
}

TEST(JsStyleTimeout, AClearThatMeetsTheFiringTimerStillWins) {
    auto timers = std::make_shared<FiresWhenCancelled>();
    // Replaces the current timer service until the reset at the end. The checks in between are
    // EXPECT and not ASSERT, so a failed one still reaches that reset.
    Dravin::Architecture::Async::TimerService::SetCurrent(timers);
    bool ran = false;
    const auto id = JsStyleTimeout::Set([&] { ran = true; }, 1000);
    // Cancel runs the timer's callback within this call. Clear must have claimed the id before
    // that, so the callback finds nothing left to run, and Clear answers true even though Cancel
    // returned false.
    EXPECT_TRUE(JsStyleTimeout::Clear(id));
    EXPECT_FALSE(ran);
    Dravin::Architecture::Async::TimerService::SetCurrent(nullptr);
}

// On the real pool: every id either ran or was cleared by a Clear that answered true,
// never both, never neither.
TEST(JsStyleTimeout, ClearRacingThePoolTimerDecidesExactlyOnce) {
    constexpr int rounds = 2000;
    std::mutex mutex;
    std::set<std::int32_t> ran;
    std::set<std::int32_t> cleared;
    std::vector<std::int32_t> ids;
    std::atomic<int> settled{0};

    for (int i = 0; i < rounds; ++i) {
        // The action may start on a pool thread before Set has returned, so it waits until the id
        // is no longer 0. Shared ownership keeps the atomic alive for an action that outlasts this
        // round.
        auto id = std::make_shared<std::atomic<std::int32_t>>(0);
        // Delays alternate between 0 and 1 ms, and each third round yields before Clear, so that
        // the two sides meet at varying moments.
        const auto set = JsStyleTimeout::Set(
            [&, id] {
                while (id->load() == 0) std::this_thread::yield();
                std::lock_guard lock(mutex);
                ran.insert(id->load());
                ++settled;
            },
            i % 2);
        id->store(set);
        ids.push_back(set);
        if (i % 3 == 0) std::this_thread::yield();
        if (JsStyleTimeout::Clear(set)) {
            std::lock_guard lock(mutex);
            cleared.insert(set);
            ++settled;
        }
    }
    // Each outcome adds one to settled. The time limit makes a lost action end in a failed count
    // below and not in an endless wait.
    for (auto deadline = std::chrono::steady_clock::now() + HangLimit;
         settled.load() < rounds && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms);  // a cleared action that still ran would show up now

    std::lock_guard lock(mutex);
    EXPECT_EQ(ran.size() + cleared.size(), static_cast<std::size_t>(rounds));
    // The sum alone could hide one id in both sets and another in neither, so each id is checked
    // for being in exactly one.
    for (const auto id : ids) EXPECT_NE(ran.contains(id), cleared.contains(id)) << "id " << id;
}
