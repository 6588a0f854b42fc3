/*
 * Divides waits and sleeps by the speed-up and multiplies elapsed real time by it, so timeouts and
 * clock readings shrink and grow together. One mutex guards the last clock value, the random
 * generator and the console text, which several threads may use. Events do their own waiting
 * outside that mutex.
 */
#include "ScaledPlatform.h"

#include "Platform/ManualResetEvent.h"

#include <algorithm>
#include <thread>

namespace Quorbel::Testing {

namespace {

class ScaledEvent final : public Platform::NamedEvent {
public:
    explicit ScaledEvent(int speedUp) : speedUp_(speedUp) {}

    void set() override { event_.set(); }
    void reset() override { event_.reset(); }
    bool waitFor(std::chrono::nanoseconds timeout) override { return event_.waitFor(timeout / speedUp_); }

private:
    int speedUp_;
    Platform::ManualResetEvent event_;
};

constexpr std::uint64_t StartFileTime = 133485408000000000ULL;

}  // namespace

ScaledPlatform::ScaledPlatform(int speedUp) : speedUp_(speedUp) {}

std::unique_ptr<Platform::NamedEvent> ScaledPlatform::createEvent(std::string_view) {
    return std::make_unique<ScaledEvent>(speedUp_);
}

void ScaledPlatform::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration / speedUp_); }

std::uint64_t ScaledPlatform::systemTimeAsFileTime() {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
    // File time counts in 100 ns units: at a speed-up of 10, 1 ms real is 1,000,000 * 10 / 100 =
    // 100,000 units, or 10 ms.
    auto scaled = static_cast<std::uint64_t>(elapsed.count()) * static_cast<std::uint64_t>(speedUp_) / 100;
    std::lock_guard lock(mutex_);
    // Two reads close together still differ, because the later one is at least 1000 units above
    // the last.
    lastFileTime_ = std::max(StartFileTime + scaled, lastFileTime_ + 1000);
    return lastFileTime_;
}

void ScaledPlatform::randomBytes(std::span<std::uint8_t> out) {
    std::lock_guard lock(mutex_);
    for (auto& byte : out) {
        byte = static_cast<std::uint8_t>(random_());
    }
}

void ScaledPlatform::consoleWrite(std::string_view text) {
    std::lock_guard lock(mutex_);
    console_.append(text);
}

std::string ScaledPlatform::console() const {
    std::lock_guard lock(mutex_);
    return console_;
}

}  // namespace Quorbel::Testing
