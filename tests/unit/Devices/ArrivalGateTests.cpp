/*
 * Checks how ArrivalGate holds sends back until it is opened, then lets them out one at a time.
 * Pass takes a send that either returns a task or finishes at once, and gives back a task that
 * completes with that send. Open starts the kept sends, and Close discards them. SlowPage lets a
 * test decide when each call is answered, so the state between two sends can be examined without
 * threads or waiting.
 */
#include "Core/Devices/ArrivalGate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravin::Devices {
namespace {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using ::testing::ElementsAre;

// A page whose calls complete when the test says so, each noting its name when made.
struct SlowPage {
    std::vector<std::string> made;
    // A deque keeps references to its elements valid when more are appended, which matters because
    // answering one call may append the next while TrySetResult is still running on the first.
    std::deque<TaskCompletionSource<>> pending;

    Task<> Call(const std::string& name) {
        made.push_back(name);
        return pending.emplace_back().GetTask();
    }
    // Answers the calls made so far; an answer may make the next call at once.
    void AnswerAll() {
        // The count is taken before answering, so a call made by an answer waits for the next
        // round. Calls answered in earlier rounds are visited again, which TrySetResult permits.
        const auto made = pending.size();
        for (std::size_t i = 0; i < made; ++i) pending[i].TrySetResult();
    }
};

TEST(ArrivalGate, KeptSendsRunInOrderEachAfterTheLastAndTheirTasksCompleteWithThem) {
    ArrivalGate gate;
    SlowPage page;
    std::vector<std::string> live;
    const auto first = gate.Pass([&] { return page.Call("properties"); });
    gate.Pass([&] { live.push_back("report"); });
    const auto third = gate.Pass([&] { return page.Call("removal"); });
    EXPECT_TRUE(page.made.empty());
    EXPECT_TRUE(live.empty());

    const auto opened = gate.Open();
    EXPECT_THAT(page.made, ElementsAre("properties")) << "the next waits for the page";
    EXPECT_FALSE(first.IsCompleted());
    // Sent while the kept ones are still going out: it queues behind them.
    const auto late = gate.Pass([&] { return page.Call("profiles"); });

    page.AnswerAll();
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_THAT(live, ElementsAre("report"));
    // Two more rounds are needed: the first answers "removal", which lets "profiles" be made, and
    // the second answers "profiles".
    page.AnswerAll();
    page.AnswerAll();
    EXPECT_THAT(page.made, ElementsAre("properties", "removal", "profiles"));
    EXPECT_TRUE(third.IsCompleted());
    EXPECT_TRUE(late.IsCompleted());
    EXPECT_TRUE(opened.IsCompleted());
    EXPECT_TRUE(gate.IsOpen());

    gate.Pass([&] { live.push_back("at once"); });
    EXPECT_THAT(live, ElementsAre("report", "at once"));
}

TEST(ArrivalGate, AKeptSendsFailureReachesItsWaiterAndTheRestStillGoOut) {
    ArrivalGate gate;
    std::vector<std::string> made;
    const auto failing = gate.Pass([]() -> Task<> { throw std::runtime_error("the page is gone"); });
    const auto after = gate.Pass([&] {
        made.push_back("after");
        return Task<>::CompletedTask();
    });
    // Get returns normally here although a kept send threw, so the failure belongs to that send's
    // task and not to the task of opening.
    gate.Open().Get();
    EXPECT_THROW(failing.Get(), std::runtime_error);
    EXPECT_THAT(made, ElementsAre("after"));
    after.Get();
}

TEST(ArrivalGate, AClosedGateDropsWhatItKeptAndWhatComesLater) {
    ArrivalGate gate;
    int sent = 0;
    const auto kept = gate.Pass([&] {
        ++sent;
        return Task<>::CompletedTask();
    });
    gate.Close();
    EXPECT_TRUE(kept.IsCompleted()) << "nobody waits for ever";
    gate.Pass([&] { ++sent; });
    // Opening after Close still completes, but brings back neither the send kept before nor the
    // one passed after.
    gate.Open().Get();
    EXPECT_EQ(sent, 0);
}

}  // namespace
}  // namespace Dravin::Devices
