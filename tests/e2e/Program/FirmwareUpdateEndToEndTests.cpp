#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::string_view updateScenario =
    R"({"from": "listening", "controllers": [{"model": "RowanPro", "firmware": "0100", "inputRate": 50}]})";

// The real program updates a simulated wired RowanPro from its mode's package, through the
// library and the controller's boot code, and the page sees the controller come back under a
// new id with the package's version.
TEST(FirmwareUpdateEndToEnd, ThePageAsksForAnUpdateAndSeesTheControllerBackWithTheNewVersion) {
    ScenarioProgram run(std::string(updateScenario), false, "update/index.html",
                        {"FactoryImages", "FirmwarePackages/RowanPro"});
    const auto outcome = run.program->Wait(120s);
    ASSERT_TRUE(outcome.exited) << "the page never saw the controller back:\n" << run.LogText();
    EXPECT_EQ(outcome.status, 0) << run.program->ErrorText();

    const auto lines = run.LogLines();
    EXPECT_THAT(lines, Contains(HasSubstr("[Web]end back"))) << run.LogText();
    EXPECT_EQ(ScenarioProgram::PageJson(lines, "sendFromBackend UDiskUpgradeStarted "),
              std::vector<json>{json::parse(R"({"smoothProgress":true,"estimatedDuration":145})")});
    EXPECT_EQ(ScenarioProgram::PageJson(lines, "sendFromBackend UDiskUpgradeFinished "),
              std::vector<json>{json::parse(R"({"ret":0})")});
    EXPECT_THAT(lines, Contains(HasSubstr("Update finished with result: True, cost: ")));
    EXPECT_THAT(lines, Contains(HasSubstr("FirmwareUpdateService_OnProgressChange: 0, 100, ")));

    // The controller back, under id 2, reports the flashed version, and its package is no
    // longer an update.
    json back;
    for (const auto& properties : ScenarioProgram::PageJson(lines, "dispatch updateDeviceProperties ")) {
        if (properties.value("deviceId", "") == "2") back = properties;
    }
    ASSERT_TRUE(back.is_object()) << run.LogText();
    EXPECT_EQ(back["state"]["firmwareVersion"], "9.9.9");
    EXPECT_EQ(back["config"]["dfuPackageInfo"]["hasUpdate"], false);
    // A heartbeat (every 300 ms) that meets the controller restarting before its removal is
    // reported fails as the queue logs it, and so does a write of the library re-opening the
    // controller before it is back; any other Error is a fault.
    EXPECT_THAT(run.ErrorsBut({"The device is not connected: ",
                               "writeGipDevice: Dravin::Platform::Accessory::D4XDeviceException: 0x80070006: "}),
                IsEmpty())
        << run.LogText();
}

// A package the library refuses ends the update with a failure the page hears of.
TEST(FirmwareUpdateEndToEnd, ACorruptedPackageEndsTheUpdateWithAFailure) {
    ScenarioProgram run(std::string(updateScenario), false, "update/index.html",
                        {"FactoryImages", "FirmwarePackages/RowanPro"});
    // Every byte of the package past its first 64 inverted, before the program reads it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.install.Path() / "FirmwarePackages")) {
        if (entry.path().extension() != ".ufw") continue;
        std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (std::size_t i = 64; i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
        file.seekp(0);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const auto outcome = run.program->Wait(120s);
    ASSERT_TRUE(outcome.exited) << "the page never heard the update end:\n" << run.LogText();

    const auto lines = run.LogLines();
    EXPECT_THAT(lines, Contains(HasSubstr("[Web]end failed"))) << run.LogText();
    EXPECT_EQ(ScenarioProgram::PageJson(lines, "sendFromBackend UDiskUpgradeFinished "),
              std::vector<json>{json::parse(R"({"ret":-1})")});
    EXPECT_THAT(lines, Contains(HasSubstr("Update finished with result: False, cost: ")));
}

}  // namespace
}  // namespace Dravin::Testing
