#pragma once

#include <asio/thread_pool.hpp>

#include <functional>

namespace Dravin::Architecture::Async {

// The shared worker pool: timers, delayed actions and Task::Run work run here.
class ThreadPool {
public:
    static asio::thread_pool& Instance();
    static asio::thread_pool::executor_type Executor() { return Instance().get_executor(); }

    // Runs `work` on a pool thread; a failure escaping it goes to the unobserved-failure
    // handler instead of ending the worker thread.
    static void Post(std::function<void()> work);
};

}  // namespace Dravin::Architecture::Async
