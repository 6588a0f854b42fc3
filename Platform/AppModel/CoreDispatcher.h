#pragma once

#include "Core/Architecture/Async/SynchronizationContext.h"
#include "Core/Architecture/Async/Task.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace Dravin::Platform::AppModel {

enum class CoreDispatcherPriority { Idle = -2, Low = -1, Normal = 0, High = 1 };

// The UI thread's dispatcher: one thread runs an io_context; handlers are queued by
// priority. While the dispatcher runs a thread, it is that thread's synchronisation
// context, so awaits that begin there resume there.
class CoreDispatcher final : public Architecture::Async::SynchronizationContext,
                             public std::enable_shared_from_this<CoreDispatcher> {
public:
    static std::shared_ptr<CoreDispatcher> Create();
    ~CoreDispatcher() override;

    // Runs handlers on the calling thread, which becomes the UI thread, until Stop().
    void Run();
    // Runs the loop on a thread of its own; Stop() joins it.
    void Start();
    // Ends the loop after the handler that runs now; queued handlers are dropped.
    void Stop();

    bool HasThreadAccess() const { return std::this_thread::get_id() == uiThread_.load(); }

    // Queues `handler`; the task completes when the handler first returns control (for
    // a handler that is itself a coroutine: at its first suspension). A failure thrown
    // by the handler fails the task.
    template <typename F>
    Architecture::Async::Task<> RunAsync(CoreDispatcherPriority priority, F handler) {
        Architecture::Async::TaskCompletionSource<> done;
        auto callable = std::make_shared<F>(std::move(handler));
        Enqueue(priority, [done, callable = std::move(callable)]() mutable {
            try {
                // A coroutine handler's own task goes on by itself (its failures reach the
                // unobserved-failure handler); its captures stay alive until it ends.
                (void)Architecture::Async::CallKeepingAlive(std::move(callable));
                done.TrySetResult();
            } catch (...) {
                done.TrySetException(std::current_exception());
            }
        });
        return done.GetTask();
    }

    void Post(std::function<void()> work) override;

    // For Asio objects whose handlers must run on the UI thread.
    asio::io_context& IoContext() { return io_; }

private:
    CoreDispatcher();
    void Enqueue(CoreDispatcherPriority priority, std::function<void()> work);
    void RunOne();

    // High work goes first, but after this many high handlers in a row a waiting
    // normal one gets its turn, so a flood of script calls cannot starve the rest.
    static constexpr int MaxHighInARow = 8;

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::atomic<std::thread::id> uiThread_{};
    std::thread ownThread_;

    std::mutex mutex_;
    std::array<std::deque<std::function<void()>>, 3> queues_;  // high, normal, low
    int highInARow_ = 0;
};

}  // namespace Dravin::Platform::AppModel
