/*
 * Takes a TurnQueue through admission and release on one thread, step by step, and then lets eight
 * threads compete for it. TryEnter gives nothing when the line is full, and otherwise a task that
 * completes once its caller has the turn; Leave passes the turn to the caller that has waited
 * longest. A caller enters, waits on the task, does its work and leaves, so each successful
 * TryEnter is paired with one Leave.
 */
#include "Core/Architecture/Async/TurnQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using Dravin::Architecture::Async::Task;
using Dravin::Architecture::Async::TurnQueue;

namespace {

TEST(TurnQueue, TurnsGoOneAtATimeInArrivalOrderAndCallersBeyondTheLineAreTurnedAway) {
    // The argument counts those waiting and not the holder of the turn: with 2, three callers get
    // in and the fourth is refused.
    TurnQueue turns(2);
    const auto first = turns.TryEnter();
    const auto second = turns.TryEnter();
    const auto third = turns.TryEnter();
    ASSERT_TRUE(first && second && third);
    EXPECT_FALSE(turns.TryEnter()) << "two wait already";
    EXPECT_TRUE(first->IsCompleted());
    EXPECT_FALSE(second->IsCompleted());
    EXPECT_FALSE(third->IsCompleted());

    turns.Leave();
    EXPECT_TRUE(second->IsCompleted());
    EXPECT_FALSE(third->IsCompleted());
    const auto fourth = turns.TryEnter();
    ASSERT_TRUE(fourth) << "the line has room again";
    EXPECT_FALSE(turns.TryEnter());

    turns.Leave();
    EXPECT_TRUE(third->IsCompleted());
    EXPECT_FALSE(fourth->IsCompleted());
    turns.Leave();
    EXPECT_TRUE(fourth->IsCompleted());
    turns.Leave();
    const auto free = turns.TryEnter();
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->IsCompleted()) << "nobody has the turn";
    turns.Leave();
}

// Callers on many threads: never two in a turn, and everyone let into the line gets one.
TEST(TurnQueue, CallersOnManyThreadsNeverShareATurn) {
    TurnQueue turns(3);
    std::atomic<int> inTurn{0};
    std::atomic<int> mostInTurn{0};
    std::atomic<int> served{0};
    std::atomic<int> admitted{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto turn = turns.TryEnter();
                if (!turn) continue;
                ++admitted;
                turn->Wait();
                const int now = ++inTurn;
                int most = mostInTurn.load();
                // Raises the maximum only while this thread saw a larger count. A failed exchange
                // loads the current value into most, so the comparison is repeated against it.
                while (now > most && !mostInTurn.compare_exchange_weak(most, now)) {
                }
                std::this_thread::yield();
                // Must come before Leave: the next caller may count itself in as soon as the turn
                // is passed on, and the maximum would then read 2 without any shared turn.
                --inTurn;
                ++served;
                turns.Leave();
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(mostInTurn.load(), 1);
    EXPECT_EQ(served.load(), admitted.load());
    EXPECT_GT(admitted.load(), 8);
}

}  // namespace
