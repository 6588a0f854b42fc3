/*
 * Implements the platform services directly on the C++ standard library, with OpenSSL supplying
 * the random bytes.
 */
#include "Platform/SystemPlatform.h"

#include "Platform/ManualResetEvent.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace Quorbel::Platform {

namespace {
// File time of the Unix epoch.
constexpr std::uint64_t UnixEpochAsFileTime = 116444736000000000ULL;
}  // namespace

std::unique_ptr<NamedEvent> SystemPlatform::createEvent(std::string_view) {
    // Events are process-local here; the name identifies nothing outside the process.
    return std::make_unique<ManualResetEvent>();
}

void SystemPlatform::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::uint64_t SystemPlatform::systemTimeAsFileTime() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // The clock's count since the Unix epoch is cut to 100-ns ticks and moved to the file-time
    // epoch: one second after the Unix epoch gives 10,000,000 ticks, so 116444736010000000.
    auto sinceEpoch = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return UnixEpochAsFileTime + static_cast<std::uint64_t>(sinceEpoch.count());
}

void SystemPlatform::randomBytes(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        // RAND_bytes takes its length as an int, so larger buffers are filled in chunks of at most
        // INT_MAX bytes. If a later chunk fails, the earlier ones are already written.
        auto chunk = static_cast<int>(std::min<std::size_t>(out.size(), INT_MAX));
        if (RAND_bytes(out.data(), chunk) != 1) {
            throw std::runtime_error("random bytes unavailable: the random generator failed");
        }
        out = out.subspan(static_cast<std::size_t>(chunk));
    }
}

void SystemPlatform::consoleWrite(std::string_view text) {
    // The length is passed explicitly because a string_view need not end in a null character.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace Quorbel::Platform
