#pragma once

#include "Platform/NamedEvent.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace Quorbel::Platform {

// The operating-system services the library uses. The library's timing constants are fixed;
// how long a wait or a sleep really takes, and what the clock says, is the platform's.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // A manual-reset event, initially not signalled.
    virtual std::unique_ptr<NamedEvent> createEvent(std::string_view name) = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
    // The system time as a file time: 100-ns intervals since 1601-01-01 UTC.
    virtual std::uint64_t systemTimeAsFileTime() = 0;
    // Fills `out` with random bytes; throws when the source fails.
    virtual void randomBytes(std::span<std::uint8_t> out) = 0;
    // Diagnostic text for the process's standard output, written as given (no line end added).
    virtual void consoleWrite(std::string_view text) = 0;
};

}  // namespace Quorbel::Platform
