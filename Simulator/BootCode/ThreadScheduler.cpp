/*
 * Runs posted jobs on one thread, in order of due time, from a map sorted by that time and a
 * posting counter. post() and postAt() convert controller time to steady-clock time and meet in
 * postDue(), which wakes run(). The mutex guards the map, the counter and the stop flag.
 */
#include "Simulator/BootCode/ThreadScheduler.h"

#include <pthread.h>

namespace Dravin::Simulator::BootCode {

ThreadScheduler::ThreadScheduler(std::chrono::microseconds realPerDeviceMillisecond)
    : realPerDeviceMillisecond_(realPerDeviceMillisecond), thread_([this] { run(); }) {}

ThreadScheduler::~ThreadScheduler() { stop(); }

void ThreadScheduler::post(std::chrono::milliseconds delay, std::function<void()> job) {
    postDue(std::chrono::steady_clock::now() + delay.count() * realPerDeviceMillisecond_, std::move(job));
}

std::chrono::nanoseconds ThreadScheduler::deviceTime() const {
    const std::chrono::nanoseconds real = std::chrono::steady_clock::now() - start_;
    // At 100 microseconds per controller millisecond, 1 ms of real time reads as 10 ms here;
    // postAt() applies the inverse.
    return real * 1000 / realPerDeviceMillisecond_.count();
}

void ThreadScheduler::postAt(std::chrono::nanoseconds due, std::function<void()> job) {
    postDue(start_ + due * realPerDeviceMillisecond_.count() / 1000, std::move(job));
}

void ThreadScheduler::postDue(std::chrono::steady_clock::time_point due, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        // The counter keeps keys unique; without it emplace would discard a second job due at the
        // same instant.
        jobs_.emplace(Key{due, posted_++}, std::move(job));
    }
    changed_.notify_one();
}

// Waits for a job already running, so it must not be called from within a job: a thread cannot
// join itself.
void ThreadScheduler::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ThreadScheduler::run() {
    // Named, so that a profile or a benchmark can tell the simulator's threads from the host's.
    pthread_setname_np(pthread_self(), "sim-controller");
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (jobs_.empty()) {
            changed_.wait(lock);
            continue;
        }
        auto next = jobs_.begin();
        // A copy: stop() may clear the table while this thread waits.
        const auto due = next->first.first;
        if (due > std::chrono::steady_clock::now()) {
            // Ends early when a job is posted or stop() is called, and the loop then picks the
            // earliest job afresh.
            changed_.wait_until(lock, due);
            continue;
        }
        auto job = std::move(next->second);
        jobs_.erase(next);
        // Jobs run unlocked so that they can post further jobs without deadlock. The entry is
        // taken out first, as the map may change meanwhile.
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace Dravin::Simulator::BootCode
