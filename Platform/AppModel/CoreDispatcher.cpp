/*
 * Runs handlers of three priorities on whichever thread calls Run. Enqueue stores a handler in its
 * queue and posts one RunOne token to the io_context; the token chooses by priority when it runs,
 * so it may run a different handler from the one it was posted for. The queues and highInARow_ are
 * shared under mutex_, while the thread id is atomic.
 */
#include "Platform/AppModel/CoreDispatcher.h"

#include "Core/Architecture/Async/TaskScheduler.h"

#include <asio/post.hpp>

namespace Dravin::Platform::AppModel {

namespace {
std::size_t QueueIndex(CoreDispatcherPriority priority) {
    switch (priority) {
    case CoreDispatcherPriority::High:
        return 0;
    case CoreDispatcherPriority::Normal:
        return 1;
    // Low and Idle share the last queue, so between them only the order of arrival counts.
    default:
        return 2;
    }
}
}  // namespace

std::shared_ptr<CoreDispatcher> CoreDispatcher::Create() {
    return std::shared_ptr<CoreDispatcher>(new CoreDispatcher());
}

CoreDispatcher::CoreDispatcher() : work_(asio::make_work_guard(io_)) {}

CoreDispatcher::~CoreDispatcher() {
    io_.stop();
    if (ownThread_.joinable() && ownThread_.get_id() != std::this_thread::get_id()) ownThread_.join();
    // Still joinable only on the loop's own thread, which cannot join itself; destroying a
    // joinable std::thread would end the process.
    if (ownThread_.joinable()) ownThread_.detach();
}

void CoreDispatcher::Run() {
    Architecture::Async::ContextScope scope(shared_from_this());
    uiThread_ = std::this_thread::get_id();
    io_.run();
    uiThread_ = std::thread::id{};
}

void CoreDispatcher::Start() {
    ownThread_ = std::thread([self = shared_from_this()] { self->Run(); });
    // Callers expect HasThreadAccess and posting to work as soon as Start returns.
    while (uiThread_.load() == std::thread::id{}) std::this_thread::yield();
}

void CoreDispatcher::Stop() {
    work_.reset();
    io_.stop();
    if (ownThread_.joinable() && ownThread_.get_id() != std::this_thread::get_id()) ownThread_.join();
}

void CoreDispatcher::Post(std::function<void()> work) {
    // An exception that left the handler would pass through RunOne and out of io_.run(), ending
    // the loop.
    Enqueue(CoreDispatcherPriority::Normal, [work = std::move(work)] {
        try {
            work();
        } catch (...) {
            Architecture::Async::TaskScheduler::ReportUnobserved(std::current_exception());
        }
    });
}

void CoreDispatcher::Enqueue(CoreDispatcherPriority priority, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queues_[QueueIndex(priority)].push_back(std::move(work));
    }
    // One token per queued handler; each token runs whichever handler is due.
    asio::post(io_, [self = shared_from_this()] { self->RunOne(); });
}

void CoreDispatcher::RunOne() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        auto& high = queues_[0];
        auto& normal = queues_[1];
        auto& low = queues_[2];
        const bool normalWaits = !normal.empty();
        // With nine high handlers and one normal queued, eight high ones run, then the normal one,
        // then the ninth.
        if (!high.empty() && !(normalWaits && highInARow_ >= MaxHighInARow)) {
            work = std::move(high.front());
            high.pop_front();
            highInARow_ = normalWaits ? highInARow_ + 1 : 0;
        } else if (normalWaits) {
            work = std::move(normal.front());
            normal.pop_front();
            highInARow_ = 0;
        } else if (!low.empty()) {
            work = std::move(low.front());
            low.pop_front();
        } else {
            return;
        }
    }
    // Called without the lock, so the handler may enqueue more work.
    work();
}

}  // namespace Dravin::Platform::AppModel
