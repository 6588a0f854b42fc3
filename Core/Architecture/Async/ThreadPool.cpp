#include "Core/Architecture/Async/ThreadPool.h"

#include "Core/Architecture/Async/TaskScheduler.h"

#include <asio/post.hpp>

#include <algorithm>
#include <thread>

namespace Dravin::Architecture::Async {

asio::thread_pool& ThreadPool::Instance() {
    // At least four threads: pending one-shot timeouts and blocking work must not
    // starve the periodic timers on a two-core machine.
    static asio::thread_pool pool(std::max(4u, std::thread::hardware_concurrency()));
    return pool;
}

void ThreadPool::Post(std::function<void()> work) {
    asio::post(Instance(), [work = std::move(work)] {
        try {
            work();
        } catch (...) {
            TaskScheduler::ReportUnobserved(std::current_exception());
        }
    });
}

}  // namespace Dravin::Architecture::Async
