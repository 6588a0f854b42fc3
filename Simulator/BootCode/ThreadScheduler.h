#pragma once

#include "Simulator/BootCode/Scheduler.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace Dravin::Simulator::BootCode {

// A scheduler with its own thread on the steady clock, the controller's message thread. A
// controller millisecond lasts `realPerDeviceMillisecond`, so tests can run it faster.
class ThreadScheduler final : public Scheduler {
public:
    explicit ThreadScheduler(std::chrono::microseconds realPerDeviceMillisecond = std::chrono::microseconds{1000});
    ~ThreadScheduler() override;

    ThreadScheduler(const ThreadScheduler&) = delete;
    ThreadScheduler& operator=(const ThreadScheduler&) = delete;

    void post(std::chrono::milliseconds delay, std::function<void()> job) override;
    // Controller time since the scheduler was made.
    std::chrono::nanoseconds deviceTime() const override;
    void postAt(std::chrono::nanoseconds due, std::function<void()> job) override;
    // Ends the thread; jobs not yet due are dropped. The destructor does it too.
    void stop();

private:
    using Key = std::pair<std::chrono::steady_clock::time_point, std::uint64_t>;

    void run();
    void postDue(std::chrono::steady_clock::time_point due, std::function<void()> job);

    std::chrono::microseconds realPerDeviceMillisecond_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Key, std::function<void()>> jobs_;
    std::uint64_t posted_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace Dravin::Simulator::BootCode
