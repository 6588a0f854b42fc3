/*
 * Drives the library's waits and the controller's jobs from one simulated clock on one thread. An
 * event wait or a sleep becomes a call to runUntil(), which jumps the clock from one due job to
 * the next and runs it in place. Such a job can set the very event being waited for, which ends
 * the wait early.
 */
#include "VirtualTime.h"

#include <atomic>

namespace Quorbel::Testing {

namespace {

class VirtualEvent final : public Platform::NamedEvent {
public:
    explicit VirtualEvent(VirtualTime& time) : time_(time) {}

    void set() override { set_ = true; }
    void reset() override { set_ = false; }
    bool waitFor(std::chrono::nanoseconds timeout) override {
        auto deadline = time_.now() + std::chrono::duration_cast<std::chrono::microseconds>(timeout);
        return time_.runUntil(deadline, [this] { return set_.load(); });
    }

private:
    VirtualTime& time_;
    std::atomic<bool> set_{false};
};

}  // namespace

void VirtualTime::post(std::chrono::milliseconds delay, std::function<void()> job) {
    // The running number breaks ties, so jobs due at the same instant run in the order they were
    // posted.
    jobs_.emplace(Key{now_ + delay, posted_++}, std::move(job));
}

bool VirtualTime::runUntil(std::chrono::microseconds deadline, const std::function<bool()>& done) {
    while (!done()) {
        if (jobs_.empty() || jobs_.begin()->first.first > deadline) {
            now_ = std::max(now_, deadline);
            return done();
        }
        // tick() may already have carried the clock past a job's due time, so max keeps time from
        // running backwards.
        now_ = std::max(now_, jobs_.begin()->first.first);
        while (!jobs_.empty() && jobs_.begin()->first.first <= now_) {
            auto job = std::move(jobs_.begin()->second);
            // The job leaves the map before it runs, because it may itself post jobs or wait.
            jobs_.erase(jobs_.begin());
            job();
        }
    }
    return true;
}

int PlatformRecord::count(const std::string& text) const {
    int found = 0;
    for (auto at = console.find(text); at != std::string::npos; at = console.find(text, at + text.size())) {
        ++found;
    }
    return found;
}

std::unique_ptr<Platform::NamedEvent> VirtualPlatform::createEvent(std::string_view) {
    return std::make_unique<VirtualEvent>(time_);
}

void VirtualPlatform::sleep(std::chrono::milliseconds duration) {
    record_.sleeps.push_back(duration);
    time_.runUntil(time_.now() + duration, [] { return false; });
}

std::uint64_t VirtualPlatform::systemTimeAsFileTime() {
    time_.tick(std::chrono::microseconds{100});
    // A file time counts units of 100 ns, ten to the microsecond, so a first read at time zero
    // gives StartFileTime + 1000.
    return StartFileTime + static_cast<std::uint64_t>(time_.now().count()) * 10;
}

void VirtualPlatform::randomBytes(std::span<std::uint8_t> out) {
    for (auto& byte : out) {
        byte = static_cast<std::uint8_t>(random_());
    }
}

void VirtualPlatform::consoleWrite(std::string_view text) { record_.console.append(text); }

}  // namespace Quorbel::Testing
