/*
 * Checks tasks both as coroutines and as shared handles to one result: where a waiting coroutine
 * resumes, how a failure reaches whoever awaits or gets it, and when a failure that nobody looked
 * at is reported. Completion sources serve as gates, so a test decides when a coroutine goes on,
 * and manual time does the same for a delay. Further tests cover pool work, the Asio adapter and
 * the dispatcher. The priority tests block the UI thread first, so the queue is full before any of
 * it runs.
 */
#include "Core/Architecture/Async/AsioTask.h"
#include "Core/Architecture/Async/Task.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/UiThread.h"
#include "fixtures/UnobservedFailures.h"

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Dravin::Architecture::Async::CallKeepingAlive;
using Dravin::Architecture::Async::Task;
using Dravin::Architecture::Async::TaskCompletionSource;
using Dravin::Platform::AppModel::CoreDispatcher;
using Dravin::Platform::AppModel::CoreDispatcherPriority;
using Dravin::Testing::ManualTimeScope;
using Dravin::Testing::UiThread;
using Dravin::Testing::UnobservedFailures;

namespace {

// Traces both sides of the await, so a test can see which part ran before the call returned. The
// trace is a raw pointer and must outlive the coroutine.
Task<int> AwaitAndAdd(Task<int> source, int add, std::vector<std::string>* trace) {
    trace->push_back("before");
    int value = co_await source;
    trace->push_back("after");
    co_return value + add;
}

Task<> Fail(std::string message) {
    throw std::runtime_error(message);
    // Never reached, but it makes this function a coroutine, so the exception ends up in the
    // returned task instead of leaving the call.
    co_return;
}

Task<> FailAfter(Task<> gate, std::string message) {
    co_await gate;
    throw std::runtime_error(message);
}

// Get rethrows the stored failure and also marks it observed, so a task passed through here is no
// longer reported as unobserved.
std::string FailureText(const Task<>& task) {
    try {
        task.Get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Task, RunsInlineUntilFirstRealSuspension) {
    std::vector<std::string> trace;
    TaskCompletionSource<int> source;
    auto task = AwaitAndAdd(source.GetTask(), 1, &trace);
    trace.push_back("returned");
    EXPECT_FALSE(task.IsCompleted());
    // Runs the rest of the coroutine before returning, so the trace is complete on the next line
    // and the task holds 41 + 1 = 42.
    source.SetResult(41);
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "returned", "after"}));
    EXPECT_EQ(task.Get(), 42);
}

TEST(Task, AwaitingCompletedTaskDoesNotSuspend) {
    std::vector<std::string> trace;
    auto task = AwaitAndAdd(Task<int>::FromResult(1), 2, &trace);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(task.Get(), 3);
}

TEST(Task, WithoutContextResumesOnTheCompletingThread) {
    TaskCompletionSource<int> source;
    std::thread::id resumedOn;
    // The pointer is a parameter, not a capture. Captures live in the lambda object, a temporary
    // that is gone after this statement, while parameters are kept in the coroutine frame.
    auto task = [](Task<int> t, std::thread::id* where) -> Task<int> {
        int v = co_await t;
        *where = std::this_thread::get_id();
        co_return v;
    }(source.GetTask(), &resumedOn);
    std::thread::id completer;
    // The coroutine resumes inside SetResult, so after the join both thread ids are written and
    // can be read without a lock.
    std::thread([&] {
        completer = std::this_thread::get_id();
        source.SetResult(5);
    }).join();
    EXPECT_EQ(task.Get(), 5);
    EXPECT_EQ(resumedOn, completer);
}

TEST(Task, ContinuationReturnsToTheCapturedDispatcher) {
    UiThread ui;
    const auto& dispatcher = ui.Dispatcher();
    TaskCompletionSource<int> source;
    std::promise<std::pair<bool, bool>> where;
    dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&]() -> Task<> {
        const bool before = dispatcher->HasThreadAccess();
        co_await source.GetTask();
        where.set_value({before, dispatcher->HasThreadAccess()});
    });
    // Completes the source from a thread other than the dispatcher's. If the handler has not
    // reached its await yet, it need not suspend, and the expected answer is the same.
    std::thread([&] { source.SetResult(1); }).join();
    const auto [before, after] = where.get_future().get();
    EXPECT_TRUE(before);
    EXPECT_TRUE(after);
}

TEST(Task, ManyWaitersAllResumeWithTheResult) {
    TaskCompletionSource<int> source;
    std::vector<Task<int>> waiters;
    for (int i = 0; i < 64; ++i) {
        // The index is passed as a parameter, so each coroutine frame keeps its own copy and
        // waiter 3, for example, gives 103.
        waiters.push_back([](Task<int> t, int i) -> Task<int> { co_return co_await t + i; }(source.GetTask(), i));
    }
    std::thread([&] { source.SetResult(100); }).join();
    for (int i = 0; i < 64; ++i) EXPECT_EQ(waiters[i].Get(), 100 + i);
}

TEST(Task, ManyWaitersFromManyThreads) {
    TaskCompletionSource<int> source;
    std::atomic<int> sum{0};
    std::latch started(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            auto t = [](Task<int> t, std::atomic<int>* sum) -> Task<> { *sum += co_await t; }(source.GetTask(), &sum);
            // Counted down only after the coroutine call has returned at its await, so SetResult
            // finds eight waiting coroutines.
            started.count_down();
            t.Wait();
        });
    }
    started.wait();
    source.SetResult(3);
    for (auto& t : threads) t.join();
    // Each of the eight coroutines adds 3 atomically, so the sum is 24 in whatever order they
    // resume.
    EXPECT_EQ(sum.load(), 24);
}

TEST(Task, KeepsRunningWhenNobodyHoldsIt) {
    TaskCompletionSource<> gate;
    std::atomic<bool> finished{false};
    // The returned task is dropped at once, yet the suspended coroutine must stay alive and finish
    // when the gate opens.
    [](Task<> g, std::atomic<bool>* done) -> Task<> {
        co_await g;
        *done = true;
    }(gate.GetTask(), &finished);
    EXPECT_FALSE(finished);
    gate.SetResult();
    EXPECT_TRUE(finished);
}

TEST(Task, CopiesShareOneState) {
    TaskCompletionSource<std::string> source;
    auto a = source.GetTask();
    Task<std::string> b = a;
    // The untyped copy gives up access to the value but still follows the same completion and
    // failure.
    Task<> untyped = a;
    source.SetResult("x");
    EXPECT_EQ(b.Get(), "x");
    EXPECT_TRUE(untyped.IsCompleted());
    EXPECT_FALSE(untyped.IsFaulted());
}

TEST(Task, AwaitRethrowsTheFailure) {
    auto task = [](Task<> inner) -> Task<std::string> {
        try {
            co_await inner;
        } catch (const std::runtime_error& e) {
            co_return std::string("caught ") + e.what();
        }
        co_return "none";
    }(Fail("boom"));
    EXPECT_EQ(task.Get(), "caught boom");
}

TEST(Task, CompletionSourceCompletesOnce) {
    TaskCompletionSource<int> source;
    EXPECT_TRUE(source.TrySetResult(1));
    // On a completed source the Try forms answer false and the plain SetResult throws. None of
    // them replaces the first result.
    EXPECT_FALSE(source.TrySetResult(2));
    EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_THROW(source.SetResult(3), std::logic_error);
    EXPECT_EQ(source.GetTask().Get(), 1);
}

TEST(UnobservedFailure, ReportedOnceWhenTheLastReferenceGoes) {
    UnobservedFailures failures;
    {
        auto task = Fail("dropped");
        // Two handles share one failed task. Leaving the block drops both, and one report is
        // expected, not two.
        auto copy = task;
        EXPECT_TRUE(failures.Messages().empty());
    }
    EXPECT_EQ(failures.Messages(), std::vector<std::string>{"dropped"});
}

TEST(UnobservedFailure, ReportedForATaskNobodyEverHeld) {
    UnobservedFailures failures;
    TaskCompletionSource<> gate;
    // No handle is left by the time the failure arises, so the report must come when the coroutine
    // ends.
    FailAfter(gate.GetTask(), "later");
    EXPECT_TRUE(failures.Messages().empty());
    gate.SetResult();
    EXPECT_EQ(failures.Messages(), std::vector<std::string>{"later"});
}

TEST(UnobservedFailure, NotReportedWhenObserved) {
    UnobservedFailures failures;
    {
        auto viaGet = Fail("get");
        EXPECT_EQ(FailureText(viaGet), "get");
        // Awaiting observes the inner failure, and swallowing it here lets the outer task succeed.
        // Otherwise the outer task would carry a failure of its own.
        auto viaAwait = [](Task<> t) -> Task<> {
            try {
                co_await t;
            } catch (...) {
            }
        }(Fail("await"));
        viaAwait.Get();
    }
    EXPECT_TRUE(failures.Messages().empty());
}

TEST(UnobservedFailure, AwaitingAnUntypedViewObservesTheTypedTask) {
    UnobservedFailures failures;
    {
        TaskCompletionSource<int> source;
        // The failure is set through the typed source and read through this view. Observing it
        // must count for the shared state, or leaving the block would report it.
        Task<> view = source.GetTask();
        source.SetException(std::make_exception_ptr(std::runtime_error("typed")));
        EXPECT_EQ(FailureText(view), "typed");
    }
    EXPECT_TRUE(failures.Messages().empty());
}

TEST(WhenAll, WaitsForAllAndFailsWithTheFirstInOrder) {
    UnobservedFailures failures;
    TaskCompletionSource<> first, second, third;
    std::vector<std::string> order;
    auto all =
        Task<>::WhenAll({FailAfter(first.GetTask(), "first"), FailAfter(second.GetTask(), "second"), third.GetTask()});
    second.SetResult();  // the second fails before the first
    first.SetResult();
    // Two tasks have failed by now, but the third is still open, so WhenAll must not complete
    // early.
    EXPECT_FALSE(all.IsCompleted());
    third.SetResult();
    ASSERT_TRUE(all.IsCompleted());
    // Position in the list decides, not time: "second" failed earlier, yet "first" is what Get
    // throws.
    EXPECT_EQ(FailureText(all), "first");
    EXPECT_TRUE(failures.Messages().empty()) << "inner failures count as observed";
}

TEST(WhenAll, EmptyAndAllSucceeding) {
    // With nothing to wait for, the task is complete at once; waiting for a last completion would
    // never end.
    EXPECT_TRUE(Task<>::WhenAll(std::vector<Task<>>{}).IsCompleted());
    auto all = Task<>::WhenAll(Task<int>::FromResult(1), Task<>::CompletedTask());
    EXPECT_TRUE(all.IsCompleted());
    EXPECT_NO_THROW(all.Get());
}

TEST(Delay, CompletesWhenVirtualTimeReachesIt) {
    ManualTimeScope time;
    auto delay = Task<>::Delay(100ms);
    // Stops 1 ms short of the delay, so the next advance tests the exact limit of 100 ms.
    time.Timers().Advance(99ms);
    EXPECT_FALSE(delay.IsCompleted());
    time.Timers().Advance(1ms);
    EXPECT_TRUE(delay.IsCompleted());
    EXPECT_TRUE(Task<>::Delay(0ms).IsCompleted());
}

TEST(Delay, RealTimerServiceFires) {
    auto started = std::chrono::steady_clock::now();
    Task<>::Delay(20ms).Get();
    // Only the lower bound is checked, since a busy machine may fire the timer late.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
}

TEST(Run, RunsOnAPoolThreadAndCarriesTheResult) {
    auto caller = std::this_thread::get_id();
    auto task = Task<>::Run([caller] { return std::this_thread::get_id() != caller; });
    EXPECT_TRUE(task.Get());
    auto failing = Task<>::Run([]() -> int { throw std::runtime_error("in pool"); });
    EXPECT_THROW(failing.Get(), std::runtime_error);
    // A task returned by the callable is unwrapped, so Get gives the int 7 and not another task.
    auto nested = Task<>::Run([]() -> Task<int> { co_return 7; });
    EXPECT_EQ(nested.Get(), 7);
}

TEST(Run, KeepsTheCallableAliveUntilItEnds) {
    TaskCompletionSource<> gate;
    auto text = std::make_shared<std::string>("alive");
    // The captures live in the callable, not in the coroutine frame, and text is read after the
    // suspension. Run must therefore hold the callable until its task completes.
    auto task = Task<>::Run([text, g = gate.GetTask()]() -> Task<std::string> {
        co_await g;
        co_return *text;
    });
    // Gives up the test's own reference, so only the callable's capture can keep the string alive.
    text.reset();
    gate.SetResult();
    EXPECT_EQ(task.Get(), "alive");
}

TEST(CallKeepingAlive, CoroutineLambdaCapturesOutliveTheCaller) {
    TaskCompletionSource<> gate;
    Task<std::string> task;
    {
        auto lambda = std::make_shared<std::function<Task<std::string>()>>(
            [text = std::string("captured"), g = gate.GetTask()]() -> Task<std::string> {
                co_await g;
                co_return text;
            });
        // The only pointer to the callable is moved into the call. Once the block ends, the
        // resumed coroutine can read text only if CallKeepingAlive still holds it.
        task = CallKeepingAlive(std::move(lambda));
    }
    gate.SetResult();
    EXPECT_EQ(task.Get(), "captured");
}

TEST(AsioAdapter, CompletesWithTheOperationsResultOrError) {
    asio::io_context io;
    asio::steady_timer timer(io, 1ms);
    auto waited = timer.async_wait(Dravin::Architecture::Async::use_task);
    asio::steady_timer cancelled(io, 1h);
    auto aborted = cancelled.async_wait(Dravin::Architecture::Async::use_task);
    // Ends the one-hour wait with an error, so io.run returns once both handlers have run instead
    // of after an hour.
    cancelled.cancel();
    io.run();
    EXPECT_NO_THROW(waited.Get());
    try {
        aborted.Get();
        FAIL() << "a cancelled wait must fail";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), asio::error::operation_aborted);
    }
}

class DispatcherTest : public ::testing::Test {
protected:
    // Holds the UI thread until the returned promise is set.
    std::shared_ptr<std::promise<void>> Block() {
        // Shared because the blocked handler and the caller both use it, and neither is sure to
        // outlive the other.
        auto release = std::make_shared<std::promise<void>>();
        std::promise<void> entered;
        auto enteredFuture = entered.get_future();
        dispatcher->RunAsync(CoreDispatcherPriority::High, [release, &entered] {
            entered.set_value();
            release->get_future().wait();
        });
        // Waits until the handler holds the UI thread. Work queued after Block returns therefore
        // stays queued until the release.
        enteredFuture.wait();
        return release;
    }

    UiThread ui;
    // Bound to what ui returns, so ui must be declared, and so constructed, before it.
    const std::shared_ptr<CoreDispatcher>& dispatcher = ui.Dispatcher();
};

TEST_F(DispatcherTest, HighPriorityRunsAheadOfNormal) {
    auto release = Block();
    std::vector<std::string> order;
    std::vector<Task<>> tasks;
    // Priorities are mixed on purpose: the result shows high before normal before low, and
    // queueing order within one priority.
    tasks.push_back(dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&] { order.push_back("normal1"); }));
    tasks.push_back(dispatcher->RunAsync(CoreDispatcherPriority::Low, [&] { order.push_back("low"); }));
    tasks.push_back(dispatcher->RunAsync(CoreDispatcherPriority::High, [&] { order.push_back("high1"); }));
    tasks.push_back(dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&] { order.push_back("normal2"); }));
    tasks.push_back(dispatcher->RunAsync(CoreDispatcherPriority::High, [&] { order.push_back("high2"); }));
    release->set_value();
    // The handlers write order on the UI thread; waiting for all five before reading it makes a
    // lock unnecessary.
    Task<>::WhenAll(tasks).Get();
    EXPECT_EQ(order, (std::vector<std::string>{"high1", "high2", "normal1", "normal2", "low"}));
}

TEST_F(DispatcherTest, AFloodOfHighWorkDoesNotStarveNormalWork) {
    auto release = Block();
    std::vector<int> order;  // 0 marks the normal handler
    std::vector<Task<>> tasks;
    tasks.push_back(dispatcher->RunAsync(CoreDispatcherPriority::Normal, [&] { order.push_back(0); }));
    for (int i = 1; i <= 20; ++i) {
        // The index is copied, since these handlers run only after the loop has ended.
        tasks.push_back(dispatcher->RunAsync(CoreDispatcherPriority::High, [&, i] { order.push_back(i); }));
    }
    release->set_value();
    Task<>::WhenAll(tasks).Get();
    const auto normalAt = std::find(order.begin(), order.end(), 0) - order.begin();
    // Position 0 would mean that priority had no effect, and 20, the last of 21 places, that
    // normal work waited for all the high work.
    EXPECT_GT(normalAt, 0);
    EXPECT_LT(normalAt, 20);
}

TEST_F(DispatcherTest, RunAsyncCompletesWhenTheHandlerFirstReturnsControl) {
    TaskCompletionSource<> gate;
    std::atomic<bool> finished{false};
    auto returned = dispatcher->RunAsync(CoreDispatcherPriority::Normal,
                                         [g = gate.GetTask(), text = std::string("kept"), &finished]() -> Task<> {
                                             co_await g;
                                             finished = (text == "kept");
                                         });
    // Completes at the handler's first suspension. The gate is still closed, so the code after its
    // await cannot have run.
    returned.Get();
    EXPECT_FALSE(finished);
    gate.SetResult();
    // The continuation goes back to the dispatcher, so an empty low-priority job is queued behind
    // it. When that job completes, finished has been set.
    dispatcher->RunAsync(CoreDispatcherPriority::Low, [] {}).Get();
    EXPECT_TRUE(finished);
}

TEST_F(DispatcherTest, HandlerFailureFailsItsTask) {
    // Thrown on the UI thread, the exception must come out of Get on the test's thread.
    auto task = dispatcher->RunAsync(CoreDispatcherPriority::Normal, [] { throw std::runtime_error("ui"); });
    EXPECT_EQ(FailureText(task), "ui");
}
