#pragma once

#include "Platform/PlatformServices.h"
#include "Simulator/BootCode/Scheduler.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Quorbel::Testing {

// A virtual clock for single-threaded tests: nothing waits for real. Jobs posted by the
// simulated controller run, in due order, whenever the library waits or sleeps past their
// time, on the library's own thread.
class VirtualTime final : public Dravin::Simulator::BootCode::Scheduler {
public:
    std::chrono::microseconds now() const { return now_; }

    void post(std::chrono::milliseconds delay, std::function<void()> job) override;

    // Runs due jobs until `done` holds or `deadline` has passed; all jobs due at one instant
    // run before `done` is asked again. True when done.
    bool runUntil(std::chrono::microseconds deadline, const std::function<bool()>& done);
    // Moves the clock on without running jobs (reading the clock costs time).
    void tick(std::chrono::microseconds by) { now_ += by; }

private:
    using Key = std::pair<std::chrono::microseconds, std::uint64_t>;
    std::chrono::microseconds now_{0};
    std::map<Key, std::function<void()>> jobs_;
    std::uint64_t posted_ = 0;
};

// What a test platform records of the library's use of it.
struct PlatformRecord {
    std::string console;
    std::vector<std::chrono::milliseconds> sleeps;

    int count(const std::string& text) const;
};

// The library's platform on a virtual clock. Every clock read moves time on by 100 µs, so
// that every command gets its own stamp.
class VirtualPlatform final : public Platform::PlatformServices {
public:
    // Unix time 2024-01-01 as a file time.
    static constexpr std::uint64_t StartFileTime = 133485408000000000ULL;

    VirtualPlatform(VirtualTime& time, PlatformRecord& record) : time_(time), record_(record) {}

    std::unique_ptr<Platform::NamedEvent> createEvent(std::string_view name) override;
    void sleep(std::chrono::milliseconds duration) override;
    std::uint64_t systemTimeAsFileTime() override;
    void randomBytes(std::span<std::uint8_t> out) override;
    void consoleWrite(std::string_view text) override;

private:
    VirtualTime& time_;
    PlatformRecord& record_;
    std::mt19937 random_{7};
};

}  // namespace Quorbel::Testing
