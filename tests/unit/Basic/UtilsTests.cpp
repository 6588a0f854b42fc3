/*
 * Tests small helpers that turn versions into texts, detect the console, pick a colour and build
 * an image address. Firmware versions come through a provider interface, replaced here by one that
 * returns a chosen build number and one that throws. The device family is overridden for the
 * length of a scope, because it is state shared by the whole process.
 */
#include "Core/Environment/Utils.h"
#include "Platform/AppModel/AnalyticsInfo.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <stdexcept>
#include <vector>

using namespace Dravin::Architecture::Basic;
using Dravin::Environment::Utils;
using Dravin::Platform::Accessory::GameControllerVersionInfo;
using Dravin::Platform::Accessory::IFirmwareVersionProvider;
using namespace Dravin::Platform::AppModel;

namespace {

class FakeController final : public IFirmwareVersionProvider {
public:
    // Only the build part varies; the tests expect it alone to decide the firmware texts, and the
    // other three numbers are fillers that must not show up in them.
    explicit FakeController(std::uint16_t build) : version_{1, 2, build, 4} {}
    GameControllerVersionInfo FirmwareVersionInfo() const override { return version_; }

private:
    GameControllerVersionInfo version_;
};

class GoneController final : public IFirmwareVersionProvider {
public:
    GameControllerVersionInfo FirmwareVersionInfo() const override {
        throw std::runtime_error("the controller is no longer connected");
    }
};

// The destructor removes the override also when a test leaves the scope early. It does not bring
// back an earlier override, so these scopes are not meant to be nested.
class DeviceFamilyScope {
public:
    explicit DeviceFamilyScope(std::string family) { AnalyticsInfo::OverrideDeviceFamily(std::move(family)); }
    ~DeviceFamilyScope() { AnalyticsInfo::OverrideDeviceFamily(std::nullopt); }
};

}  // namespace

TEST(Utils, FirmwareVersionTexts) {
    struct Case {
        std::uint16_t build;
        const char* oldForm;
        const char* newForm;
        std::optional<std::int32_t> number;
    };
    // The build number is read as three hex digits, so 0x123 gives "1.2.3" and the number 123, not
    // 291. The old form uses lower case and is empty below 0x100; the new form uses upper case and
    // fills up with zeros, as in "0.F.F". Four digits give neither. A letter among three digits
    // makes the number 0, whereas a missing old form makes it nullopt.
    const std::vector<Case> cases = {
        {0x123, "1.2.3", "1.2.3", 123},     {0x1A0, "1.a.0", "1.A.0", 0},       {0x0FF, "", "0.F.F", std::nullopt},
        {0x00A, "", "0.0.A", std::nullopt}, {0x000, "", "0.0.0", std::nullopt}, {0x1000, "", "", std::nullopt},
        {0x327, "3.2.7", "3.2.7", 327},     {0xFFFF, "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const FakeController controller(c.build);
        EXPECT_EQ(Utils::GetFwVersion(controller), c.oldForm) << std::hex << c.build;
        EXPECT_EQ(Utils::GetFwVersionNew(controller), c.newForm) << std::hex << c.build;
        EXPECT_EQ(Utils::GetFwVersionNum(controller), c.number) << std::hex << c.build;
    }
}

// The helpers do not turn a failed read into an empty text or nullopt, which would look like a
// version without a valid form.
TEST(Utils, FailingToReadTheFirmwareVersionReachesTheCaller) {
    const GoneController controller;
    EXPECT_THROW(Utils::GetFwVersion(controller), std::runtime_error);
    EXPECT_THROW(Utils::GetFwVersionNew(controller), std::runtime_error);
    EXPECT_THROW(Utils::GetFwVersionNum(controller), std::runtime_error);
}

TEST(Utils, VersionTexts) {
    // The application version drops the fourth part of the package version, while the hardware
    // version below keeps all four.
    EXPECT_EQ(Utils::GetAppVersion(Package({2, 1, 15, 0}, ProcessorArchitecture::X64)), "v2.1.15");
    EXPECT_EQ(Utils::GetAppVersion(Package({10, 0, 65535, 7}, ProcessorArchitecture::Arm64)), "v10.0.65535");
    EXPECT_EQ(Utils::GetAppVersion(),
              fmt::format("v{}.{}.{}", DRAVIN_VERSION_MAJOR, DRAVIN_VERSION_MINOR, DRAVIN_VERSION_PATCH));
    EXPECT_EQ(Utils::GetHwVersion({1, 30, 2, 65535}), "1.30.2.65535");
}

TEST(Utils, ConsoleDetectionComparesTheDeviceFamilyExactly) {
    EXPECT_FALSE(Utils::IsInXbox());
    EXPECT_TRUE(Utils::IsNotInXbox());
    {
        DeviceFamilyScope console("Windows.Xbox");
        EXPECT_TRUE(Utils::IsInXbox());
        EXPECT_FALSE(Utils::IsNotInXbox());
    }
    // A difference in case, a trailing space or another family is enough to fail the comparison.
    for (const char* other : {"windows.xbox", "Windows.Xbox ", "Windows.Desktop"}) {
        DeviceFamilyScope family(other);
        EXPECT_FALSE(Utils::IsInXbox()) << other;
    }
    // With the scopes ended, the platform's own value is back.
    EXPECT_EQ(AnalyticsInfo::DeviceFamily(), "Linux.Desktop");
}

TEST(Utils, RandomColorIsOpaqueWithChannelsBelow255) {
    // The colour is random, so repeated draws make it likelier that a channel of 255 would be
    // noticed.
    for (int i = 0; i < 200; ++i) {
        const Color color = Utils::RandomColor();
        EXPECT_EQ(color.A, 255);
        EXPECT_LT(color.R, 255);
        EXPECT_LT(color.G, 255);
        EXPECT_LT(color.B, 255);
    }
}

TEST(Utils, MappingImageUrl) {
    EXPECT_EQ(Utils::GetMappingImgUrl("DPad_Up"), "ms-appx:///Resources/MappingKeys/DPad_Up.png");
}
