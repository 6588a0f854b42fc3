/*
 * Small stateless helpers that turn firmware, hardware and package versions into display text, and
 * supply a platform check, a random colour, an image address and profile titles. The firmware
 * helpers read the build number as hexadecimal digits, and each needs exactly three of them.
 */
#include "Core/Environment/Utils.h"

#include "Core/Architecture/Basic/L.h"
#include "Platform/AppModel/AnalyticsInfo.h"

#include <fmt/format.h>

#include <random>

namespace Dravin::Environment {

using Architecture::Basic::Color;
using Architecture::Basic::L;

namespace {

// Any length other than three gives an empty string, which callers receive as the version.
std::string joinThreeDigits(const std::string& digits) {
    if (digits.size() != 3) return {};
    return fmt::format("{}.{}.{}", digits[0], digits[1], digits[2]);
}

// Not padded: 0x123 gives "123", but 0x12 gives only "12", which both callers treat as having no
// version.
std::string lowerHexBuild(const Platform::Accessory::IFirmwareVersionProvider& device) {
    return fmt::format("{:x}", device.FirmwareVersionInfo().Build);
}

}  // namespace

std::string Utils::GetFwVersion(const Platform::Accessory::IFirmwareVersionProvider& device) {
    return joinThreeDigits(lowerHexBuild(device));
}

// Differs from GetFwVersion in padding and case: 0x12 gives "0.1.2" instead of an empty string,
// and 0x1A2 gives "1.A.2". A build above 0xFFF still gives an empty string.
std::string Utils::GetFwVersionNew(const Platform::Accessory::IFirmwareVersionProvider& device) {
    return joinThreeDigits(fmt::format("{:03X}", device.FirmwareVersionInfo().Build));
}

// Reads the hexadecimal digits as a decimal number: 0x123 gives 123. A wrong digit count gives no
// value, while a letter, as in 0x12a, gives 0.
std::optional<std::int32_t> Utils::GetFwVersionNum(const Platform::Accessory::IFirmwareVersionProvider& device) {
    const std::string digits = lowerHexBuild(device);
    if (digits.size() != 3) return std::nullopt;
    std::int32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string Utils::GetHwVersion(const Platform::Accessory::GameControllerVersionInfo& version) {
    return fmt::format("{}.{}.{}.{}", version.Major, version.Minor, version.Build, version.Revision);
}

std::string Utils::GetAppVersion() { return GetAppVersion(Platform::AppModel::Package::Current()); }

std::string Utils::GetAppVersion(const Platform::AppModel::Package& package) {
    const auto version = package.Version();
    return fmt::format("v{}.{}.{}", version.Major, version.Minor, version.Build);
}

bool Utils::IsInXbox() { return Platform::AppModel::AnalyticsInfo::DeviceFamily() == "Windows.Xbox"; }

// Each channel lies between 0 and 254 inclusive, and alpha is fixed at 255. Separate statements
// fix the drawing order, which function arguments would leave unspecified.
Color Utils::RandomColor() {
    std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> channel(0, 254);
    // Drawn in this order: red, green, blue.
    const auto r = static_cast<std::uint8_t>(channel(generator));
    const auto g = static_cast<std::uint8_t>(channel(generator));
    const auto b = static_cast<std::uint8_t>(channel(generator));
    return Color::FromArgb(255, r, g, b);
}

std::string Utils::GetMappingImgUrl(std::string_view keyName) {
    return "ms-appx:///Resources/MappingKeys/" + std::string(keyName) + ".png";
}

// Index 4 has a title of its own without a number; other indexes are passed to the text as its
// argument.
std::string Utils::GetProfileTitle(std::int32_t index) {
    return index == 4 ? L::String("DefaultProfileTitle") : L::String("ProfileTitle", index);
}

}  // namespace Dravin::Environment
