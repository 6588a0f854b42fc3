#pragma once

#include "Platform/PlatformServices.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

namespace Quorbel::Testing {

// The library's platform on real threads and real waits, `speedUp` times faster than the
// library's timing constants say. The clock runs faster by the same factor and moves on by at
// least 100 µs per read.
class ScaledPlatform final : public Platform::PlatformServices {
public:
    explicit ScaledPlatform(int speedUp);

    std::unique_ptr<Platform::NamedEvent> createEvent(std::string_view name) override;
    void sleep(std::chrono::milliseconds duration) override;
    std::uint64_t systemTimeAsFileTime() override;
    void randomBytes(std::span<std::uint8_t> out) override;
    void consoleWrite(std::string_view text) override;

    std::string console() const;

private:
    int speedUp_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    std::uint64_t lastFileTime_ = 0;
    std::mt19937 random_{11};
    std::string console_;
};

}  // namespace Quorbel::Testing
