/*
 * Reads the device family from the platform layer and derives a numeric version from the release
 * text that uname gives for the running kernel.
 */
#include "App/AnalyticsVersionInfo.h"

#include "Platform/AppModel/AnalyticsInfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace Dravin::App {

std::string AnalyticsVersionInfo::DeviceFamily() { return Platform::AppModel::AnalyticsInfo::DeviceFamily(); }

std::string AnalyticsVersionInfo::DeviceFamilyVersion() {
    utsname names{};
    std::array<std::uint64_t, 3> parts{};
    if (::uname(&names) == 0) {
        std::string_view release(names.release);
        for (auto& part : parts) {
            auto [rest, error] = std::from_chars(release.data(), release.data() + release.size(), part);
            if (error != std::errc()) break;
            // A larger part would spill into the bits of its neighbour. A part that cannot be
            // parsed stays 0 and ends the loop.
            part = std::min<std::uint64_t>(part, 0xFFFF);
            release.remove_prefix(static_cast<std::size_t>(rest - release.data()));
            if (release.empty() || release.front() != '.') break;
            release.remove_prefix(1);
        }
    }
    // A release of "6.8.0-45-generic" gives 6, 8 and 0, as the loop stops at the dash, and so the
    // text "1688884220002304".
    return std::to_string(parts[0] << 48 | parts[1] << 32 | parts[2] << 16);
}

}  // namespace Dravin::App
