#pragma once

// Eager tasks in the manner of C# tasks.
//
// - A coroutine returning Task<T> starts at once and runs on the caller's thread up to
//   its first real suspension; the caller gets the task back at that point.
// - It keeps running when the Task object is dropped: the coroutine frame owns itself
//   and the result lives in a shared state that every copy of the Task refers to.
// - Any number of coroutines may co_await the same task, and Wait()/Get() block a
//   plain thread on it. A task that nobody awaits is fine.
// - A coroutine that awaits an unfinished task captures the current
//   SynchronizationContext. When the task finishes, the continuation is posted to that
//   context (the UI dispatcher on the UI thread) or, with none, runs inline on the
//   thread that finished the task.
// - A failure that nobody observed (no co_await, Get or WhenAll saw it) reaches
//   TaskScheduler's unobserved-failure handler exactly once, when the last reference to
//   the task goes away.
//
// Coroutine lambdas: the closure object is not part of the frame. A lambda coroutine
// that may outlive its closure (a handler stored in a table, say) must take what it
// needs as parameters or call a member coroutine that copies a shared_ptr to its object
// into the frame before its first suspension.
//
// g++ 12 destroys some temporaries of a co_await full-expression twice: a lambda
// expression passed to a coroutine (`co_await Task<>::Run([x] {...})`) and a
// conditional expression among the arguments. Bind such a task or argument to a local
// first (`auto work = Task<>::Run(...); co_await work;`). AddressSanitizer builds catch it.
//
// Task<> (Task<void>) also offers the static helpers Delay, Run, WhenAll,
// CompletedTask and FromException; TaskCompletionSource<T> makes a task that
// completes from a callback.

#include "Core/Architecture/Async/SynchronizationContext.h"
#include "Core/Architecture/Async/TaskScheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Async {

template <typename T = void>
class Task;
template <typename T = void>
class TaskCompletionSource;

namespace Detail {

void PostToPool(std::function<void()> work);
void ScheduleAfter(std::chrono::nanoseconds delay, std::function<void()> callback);

// The part of a task's shared state that does not depend on its result type, so that
// a Task<T> can be viewed as a Task<> without a copy.
class TaskStateBase {
public:
    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    virtual ~TaskStateBase() {
        if (failure_ && !observed_.load(std::memory_order_acquire)) TaskScheduler::ReportUnobserved(failure_);
    }

    bool IsDone() const noexcept { return done_.load(std::memory_order_acquire); }
    bool IsFaulted() const noexcept { return IsDone() && failure_ != nullptr; }

    void MarkObserved() noexcept { observed_.store(true, std::memory_order_release); }

    // Valid once done.
    const std::exception_ptr& Failure() const noexcept { return failure_; }

    void RethrowIfFaulted() {
        MarkObserved();
        if (failure_) std::rethrow_exception(failure_);
    }

    // Registers `work` to run when the task completes: posted to `context` when one is
    // given, else inline on the completing thread. Returns false, registering nothing,
    // when the task is already done.
    bool TryAddContinuation(std::function<void()> work, std::shared_ptr<SynchronizationContext> context) {
        std::lock_guard lock(mutex_);
        if (IsDone()) return false;
        continuations_.push_back({std::move(work), std::move(context)});
        return true;
    }

    // Runs `work` when the task completes, or at once when it already has.
    void OnCompleted(std::function<void()> work) {
        if (!TryAddContinuation(work, nullptr)) work();
    }

    // Blocks the calling thread until the task completes. Never call it on a thread
    // that the task itself needs (the UI thread, for work that resumes there).
    void Wait() {
        if (IsDone()) return;
        std::unique_lock lock(mutex_);
        doneChanged_.wait(lock, [this] { return IsDone(); });
    }

    bool SetFailure(std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            if (IsDone() || completing_) return false;
            completing_ = true;
            failure_ = std::move(failure);
        }
        Complete();
        return true;
    }

protected:
    // Stores the result under the lock through `store`; false when already completed.
    template <typename Store>
    bool Claim(Store&& store) {
        std::lock_guard lock(mutex_);
        if (IsDone() || completing_) return false;
        completing_ = true;
        store();
        return true;
    }

    void Complete() {
        std::vector<Continuation> continuations;
        {
            std::lock_guard lock(mutex_);
            done_.store(true, std::memory_order_release);
            continuations.swap(continuations_);
        }
        doneChanged_.notify_all();
        for (auto& continuation : continuations) {
            if (continuation.context) {
                continuation.context->Post(std::move(continuation.work));
            } else {
                continuation.work();
            }
        }
    }

private:
    struct Continuation {
        std::function<void()> work;
        std::shared_ptr<SynchronizationContext> context;
    };

    mutable std::mutex mutex_;
    std::condition_variable doneChanged_;
    std::atomic<bool> done_{false};
    std::atomic<bool> observed_{false};
    bool completing_ = false;
    std::exception_ptr failure_;
    std::vector<Continuation> continuations_;
};

template <typename T>
class TaskState final : public TaskStateBase {
public:
    template <typename U>
    bool SetValue(U&& value) {
        if (!Claim([&] { value_.emplace(std::forward<U>(value)); })) return false;
        Complete();
        return true;
    }
    // Valid once done without failure.
    const T& Value() const { return *value_; }

private:
    std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
public:
    bool SetValue() {
        if (!Claim([] {})) return false;
        Complete();
        return true;
    }
};

// Awaits a task's state; resumes on the context captured at suspension.
template <typename T>
class TaskAwaiter {
public:
    explicit TaskAwaiter(std::shared_ptr<TaskStateBase> state) : state_(std::move(state)) {}

    bool await_ready() const noexcept { return state_->IsDone(); }

    bool await_suspend(std::coroutine_handle<> awaiting) {
        return state_->TryAddContinuation([awaiting] { awaiting.resume(); }, SynchronizationContext::Current());
    }

    T await_resume() {
        state_->RethrowIfFaulted();
        if constexpr (!std::is_void_v<T>) return static_cast<TaskState<T>&>(*state_).Value();
    }

private:
    std::shared_ptr<TaskStateBase> state_;
};

template <typename T>
struct PromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::exception_ptr failure;

    std::suspend_never initial_suspend() noexcept { return {}; }

    // The frame destroys itself first, then the state wakes its waiters, so a waiter
    // resumed inline never runs on top of a finished frame.
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        void await_suspend(std::coroutine_handle<Promise> self) noexcept {
            auto state = std::move(self.promise().state);
            auto failure = std::move(self.promise().failure);
            auto value = self.promise().TakeValue();
            self.destroy();
            if (failure) {
                state->SetFailure(std::move(failure));
            } else if constexpr (std::is_void_v<T>) {
                state->SetValue();
            } else {
                state->SetValue(std::move(*value));
            }
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { failure = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase<T> {
    std::optional<T> value;

    Task<T> get_return_object();
    template <typename U>
    requires std::is_convertible_v<U&&, T>
    void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
    std::optional<T> TakeValue() { return std::move(value); }
};

template <>
struct Promise<void> : PromiseBase<void> {
    Task<void> get_return_object();
    void return_void() noexcept {}
    std::optional<int> TakeValue() { return std::nullopt; }
};

template <typename F, typename... Args>
using InvokeResult = std::invoke_result_t<F, Args...>;

template <typename R>
inline constexpr bool IsTask = false;
template <typename R>
inline constexpr bool IsTask<Task<R>> = true;

template <typename R>
struct UnwrapTask {
    using type = R;
};
template <typename R>
struct UnwrapTask<Task<R>> {
    using type = R;
};

}  // namespace Detail

template <typename T>
class Task {
public:
    using promise_type = Detail::Promise<T>;
    using ValueType = T;

    // An empty task refers to nothing; awaiting it is a logic error.
    Task() = default;
    explicit Task(std::shared_ptr<Detail::TaskState<T>> state) : state_(std::move(state)) {}

    bool Valid() const noexcept { return state_ != nullptr; }
    bool IsCompleted() const noexcept { return state_->IsDone(); }
    bool IsFaulted() const noexcept { return state_->IsFaulted(); }

    Detail::TaskAwaiter<T> operator co_await() const { return Detail::TaskAwaiter<T>(state_); }

    void Wait() const { state_->Wait(); }

    // Blocks until done, then returns the result or rethrows the failure.
    T Get() const {
        state_->Wait();
        state_->RethrowIfFaulted();
        return state_->Value();
    }

    // The same task without its result; shares the state, so awaiting either observes it.
    operator Task<>() const;

    static Task FromResult(T value) {
        auto state = std::make_shared<Detail::TaskState<T>>();
        state->SetValue(std::move(value));
        return Task(std::move(state));
    }

    static Task FromException(std::exception_ptr failure) {
        auto state = std::make_shared<Detail::TaskState<T>>();
        state->SetFailure(std::move(failure));
        return Task(std::move(state));
    }

    std::shared_ptr<Detail::TaskStateBase> State() const { return state_; }

private:
    std::shared_ptr<Detail::TaskState<T>> state_;
};

template <>
class Task<void> {
public:
    using promise_type = Detail::Promise<void>;
    using ValueType = void;

    Task() = default;
    explicit Task(std::shared_ptr<Detail::TaskStateBase> state) : state_(std::move(state)) {}

    bool Valid() const noexcept { return state_ != nullptr; }
    bool IsCompleted() const noexcept { return state_->IsDone(); }
    bool IsFaulted() const noexcept { return state_->IsFaulted(); }

    Detail::TaskAwaiter<void> operator co_await() const { return Detail::TaskAwaiter<void>(state_); }

    void Wait() const { state_->Wait(); }
    void Get() const {
        state_->Wait();
        state_->RethrowIfFaulted();
    }

    const std::shared_ptr<Detail::TaskStateBase>& State() const { return state_; }

    static Task CompletedTask() {
        auto state = std::make_shared<Detail::TaskState<void>>();
        state->SetValue();
        return Task(std::move(state));
    }

    static Task FromException(std::exception_ptr failure) {
        auto state = std::make_shared<Detail::TaskState<void>>();
        state->SetFailure(std::move(failure));
        return Task(std::move(state));
    }

    // Completes after `delay`, measured by the process-wide timer service.
    static Task Delay(std::chrono::nanoseconds delay);

    // Runs `work` on the pool. `work` may return a value or a task, whose result the
    // returned task takes on.
    template <typename F>
    static auto Run(F work) -> Task<typename Detail::UnwrapTask<Detail::InvokeResult<F>>::type>;

    // Completes when every task has completed; fails with the failure of the first
    // failed task in the given order. All failures count as observed.
    static Task WhenAll(std::vector<Task<>> tasks);

    template <typename... Ts>
    static Task WhenAll(const Task<Ts>&... tasks) {
        return WhenAll(std::vector<Task<>>{Task<>(tasks)...});
    }

private:
    std::shared_ptr<Detail::TaskStateBase> state_;
};

template <typename T>
Task<T>::operator Task<>() const {
    return Task<>(std::static_pointer_cast<Detail::TaskStateBase>(state_));
}

template <typename T>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<Detail::TaskState<T>>()) {}

    Task<T> GetTask() const { return Task<T>(state_); }

    template <typename... U>
    bool TrySetResult(U&&... value) const {
        return state_->SetValue(std::forward<U>(value)...);
    }
    bool TrySetException(std::exception_ptr failure) const { return state_->SetFailure(std::move(failure)); }

    template <typename... U>
    void SetResult(U&&... value) const {
        if (!TrySetResult(std::forward<U>(value)...)) throw std::logic_error("task already completed");
    }
    void SetException(std::exception_ptr failure) const {
        if (!TrySetException(std::move(failure))) throw std::logic_error("task already completed");
    }

private:
    std::shared_ptr<Detail::TaskState<T>> state_;
};

namespace Detail {

template <typename T>
Task<T> Promise<T>::get_return_object() {
    return Task<T>(this->state);
}

inline Task<void> Promise<void>::get_return_object() { return Task<void>(state); }

// Moves the awaiting coroutine onto a pool thread.
struct ResumeOnPool {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) const {
        PostToPool([awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}
};

}  // namespace Detail

// Calls `callable`, which may be a coroutine lambda, and keeps it (its captures) alive
// until the task it returns has completed.
template <typename F, typename... Args>
auto CallKeepingAlive(std::shared_ptr<F> callable, Args&&... args) {
    using Result = std::invoke_result_t<F&, Args...>;
    if constexpr (Detail::IsTask<Result>) {
        auto task = (*callable)(std::forward<Args>(args)...);
        task.State()->OnCompleted([keep = std::move(callable)] {});
        return task;
    } else {
        return (*callable)(std::forward<Args>(args)...);
    }
}

template <typename F>
auto Task<void>::Run(F work) -> Task<typename Detail::UnwrapTask<Detail::InvokeResult<F>>::type> {
    using Result = Detail::InvokeResult<F>;
    // The frame owns `work`, so a lambda's captures live until it has run.
    co_await Detail::ResumeOnPool{};
    if constexpr (std::is_void_v<Result>) {
        work();
    } else if constexpr (std::is_same_v<Result, Task<>>) {
        auto inner = work();
        co_await inner;
    } else if constexpr (Detail::IsTask<Result>) {
        auto inner = work();
        co_return co_await inner;
    } else {
        co_return work();
    }
}

}  // namespace Dravin::Architecture::Async
