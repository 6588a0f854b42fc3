#pragma once

#include "Platform/PlatformServices.h"

namespace Quorbel::Platform {

// The real services: steady-clock waits, thread sleeps, the system clock, OpenSSL's random
// generator and standard output.
class SystemPlatform final : public PlatformServices {
public:
    std::unique_ptr<NamedEvent> createEvent(std::string_view name) override;
    void sleep(std::chrono::milliseconds duration) override;
    std::uint64_t systemTimeAsFileTime() override;
    void randomBytes(std::span<std::uint8_t> out) override;
    void consoleWrite(std::string_view text) override;
};

}  // namespace Quorbel::Platform
