#include "ScenarioProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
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

// What a run heard and kept, read once the program has ended.
struct FirmwareRun {
    std::vector<std::string> lines;
    std::vector<json> finished;
    std::vector<json> properties;

    explicit FirmwareRun(const ScenarioProgram& run)
        : lines(run.LogLines()),
          finished(ScenarioProgram::PageJson(lines, "sendFromBackend UDiskUpgradeFinished ")),
          properties(ScenarioProgram::PageJson(lines, "dispatch updateDeviceProperties ")) {}
};

json firmwareDump(const ScenarioProgram& run, std::size_t index) {
    return run.Dump("controller-" + std::to_string(index) + "-RowanPro");
}

// The device the page asked to update, as it logged it.
std::optional<std::string> firmwareUpdated(const std::vector<std::string>& lines) {
    const auto asked = ScenarioProgram::PageJson(lines, "updating ");
    if (asked.empty() || !asked.front().is_string()) return std::nullopt;
    return asked.front().get<std::string>();
}

// The errors a firmware update through the program may log: a heartbeat that meets the
// controller restarting before its removal is reported, and a write of the library re-opening
// the controller before it is back.
const std::initializer_list<std::string_view> firmwareRestartErrors{
    "The device is not connected: ", "writeGipDevice: Dravin::Platform::Accessory::D4XDeviceException: 0x80070006: "};

// The real program updates a simulated wired RowanPro from its mode's package, through the
// library and the controller's boot code, and the page sees the controller come back under a
// new id with the package's version.
TEST(FirmwareUpdateEndToEnd, ThePageAsksForAnUpdateAndSeesTheControllerBackWithTheNewVersion) {
    ScenarioProgram run(std::string(updateScenario), false, "update/index.html",
                        {"FactoryImages", "FirmwarePackages/RowanPro"});
    const auto outcome = run.program->Wait(HangLimit);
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
    EXPECT_THAT(run.ErrorsBut(firmwareRestartErrors), IsEmpty()) << run.LogText();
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
    const auto outcome = run.program->Wait(HangLimit);
    ASSERT_TRUE(outcome.exited) << "the page never heard the update end:\n" << run.LogText();

    const auto lines = run.LogLines();
    EXPECT_THAT(lines, Contains(HasSubstr("[Web]end failed"))) << run.LogText();
    EXPECT_EQ(ScenarioProgram::PageJson(lines, "sendFromBackend UDiskUpgradeFinished "),
              std::vector<json>{json::parse(R"({"ret":-1})")});
    EXPECT_THAT(lines, Contains(HasSubstr("Update finished with result: False, cost: ")));
}

// Two wireless RowanPro with an old dongle: the page updates the first that loads; while it is
// away for its reset half-way, the other is unplugged and plugged back. The other runs its
// application and is left alone: its memory, versions and flash stay as they were and it is
// never sent a link message. The updated one comes back with the package's version on its
// dongle, no longer offered an update, and the page hears one success.
TEST(FirmwareUpdateEndToEnd, ATwinPluggedBackDuringTheResetKeepsItsFirmwareAndTheAskedOneIsUpdated) {
    ScenarioProgram run(R"({"from": "listening", "controllers": [
        {"model": "RowanPro", "productId": 4354, "dongle": "0100", "replugAtResetOf": 1},
        {"model": "RowanPro", "productId": 4354, "dongle": "0100", "replugAtResetOf": 0}]})",
                        true, "updatestays/index.html", {"FactoryImages", "FirmwarePackages/RowanPro"});
    // Whichever loads first is updated; the other is plugged back at its reset.
    json before[2];
    const auto backWithTheNewDongle = [&] {
        for (const auto& properties : ScenarioProgram::PageJson(run.LogLines(), "dispatch updateDeviceProperties ")) {
            if (properties["state"]["dongleVersion"] == "9.9.9") return true;
        }
        return false;
    };
    ASSERT_TRUE(ScenarioProgram::WaitUntil([&] {
        before[0] = firmwareDump(run, 0);
        before[1] = firmwareDump(run, 1);
        return before[0].is_object() && before[1].is_object();
    })) << run.LogText();
    ASSERT_TRUE(ScenarioProgram::WaitUntil(backWithTheNewDongle)) << run.LogText();
    run.program->Signal(SIGTERM);
    ASSERT_TRUE(run.program->Wait(HangLimit).exited);

    const FirmwareRun heard(run);
    const auto updated = firmwareUpdated(heard.lines);
    ASSERT_TRUE(updated == "1" || updated == "2") << run.LogText();
    const std::size_t updatedIndex = *updated == "1" ? 0 : 1;
    const std::size_t twinIndex = 1 - updatedIndex;
    EXPECT_EQ(heard.finished, std::vector<json>{json::parse(R"({"ret":0})")}) << run.LogText();
    json back;
    for (const auto& properties : heard.properties) {
        if (properties["state"]["dongleVersion"] == "9.9.9") back = properties;
    }
    EXPECT_EQ(back["config"]["dfuPackageInfo"]["hasUpdate"], false) << back.dump();

    const auto updatedAfter = firmwareDump(run, updatedIndex);
    EXPECT_EQ(updatedAfter["dongle"], "0999");
    EXPECT_EQ(updatedAfter["firmware"], before[updatedIndex]["firmware"]);
    const auto twinAfter = firmwareDump(run, twinIndex);
    for (const auto* field : {"memory", "firmware", "dongle", "flashCrc", "selectedSlot"}) {
        EXPECT_EQ(twinAfter[field], before[twinIndex][field]) << field;
    }
    EXPECT_NE(twinAfter["instanceId"], before[twinIndex]["instanceId"]) << "the twin was not plugged back";
    EXPECT_EQ(twinAfter["linkMessagesThisConnection"], 0);
    for (const auto& message : twinAfter["received"]) {
        EXPECT_FALSE(message["bytes"].get<std::string>().starts_with("F0")) << message.dump();
    }
    const std::string twinId = std::to_string(twinAfter["instanceId"].get<std::uint32_t>());
    EXPECT_THAT(heard.lines,
                Contains(HasSubstr(twinId + " runs its application: it is not the controller being updated (" +
                                   *updated + ")")))
        << run.LogText();
    EXPECT_THAT(run.ErrorsBut(firmwareRestartErrors), IsEmpty()) << run.LogText();
}

// While the controller being updated is away for its reset, another of its model arrives
// running its boot code, as one an update left half-way: the two cannot be told apart, so
// neither is written to, the update fails with an Error naming both, and the page hears one
// failure.
TEST(FirmwareUpdateEndToEnd, AControllerInItsBootCodeArrivingDuringTheResetEndsTheUpdateWritingToNeither) {
    ScenarioProgram run(R"({"from": "listening", "controllers": [
        {"model": "RowanPro", "productId": 4354, "dongle": "0100", "resetDowntime": 100},
        {"model": "RowanPro", "productId": 4354, "bootMode": true, "plugAtResetOf": 0}]})",
                        true, "updatestays/index.html", {"FactoryImages", "FirmwarePackages/RowanPro"});
    const auto ended = [&] {
        return !ScenarioProgram::PageJson(run.LogLines(), "sendFromBackend UDiskUpgradeFinished ").empty();
    };
    ASSERT_TRUE(ScenarioProgram::WaitUntil(ended)) << run.LogText();
    run.program->Signal(SIGTERM);
    ASSERT_TRUE(run.program->Wait(HangLimit).exited);

    const FirmwareRun heard(run);
    EXPECT_EQ(heard.finished, std::vector<json>{json::parse(R"({"ret":-1})")}) << run.LogText();
    const auto refusal = std::ranges::find_if(heard.lines, [](const std::string& line) {
        return line.find("[ERR]") != std::string::npos &&
               line.find("The firmware update of 1 cannot go on: ") != std::string::npos;
    });
    ASSERT_NE(refusal, heard.lines.end()) << run.LogText();
    for (const std::size_t index : {0u, 1u}) {
        const auto dump = firmwareDump(run, index);
        EXPECT_EQ(dump["linkMessagesThisConnection"], 0) << index;
        EXPECT_THAT(*refusal, HasSubstr(std::to_string(dump["instanceId"].get<std::uint32_t>()))) << index;
    }
}

// Another model's package where the mode's should be, with and without the key: the
// controller refuses both, the page hears the failure, and the controller keeps its firmware.
TEST(FirmwareUpdateEndToEnd, AnotherModelsPackageIsRefusedByTheController) {
    ScenarioProgram run(std::string(updateScenario), true, "update/index.html",
                        {"FactoryImages", "FirmwarePackages/RowanPro"});
    const auto folder = run.install.Path() / "FirmwarePackages";
    for (const auto* variant : {"Key", "No_Key"}) {
        std::filesystem::copy_file(
            ScenarioProgram::BuiltFolder() / "FirmwarePackages" / "CedarPro" /
                (std::string("CEDAR_PRO_V191_") + variant + ".ufw"),
            folder / "RowanPro" / "PCWireless" / (std::string("WB_PQ4203_DV_V999_") + variant + ".ufw"),
            std::filesystem::copy_options::overwrite_existing);
    }
    const auto outcome = run.program->Wait(HangLimit);
    ASSERT_TRUE(outcome.exited) << "the page never heard the update end:\n" << run.LogText();

    const FirmwareRun heard(run);
    EXPECT_EQ(heard.finished, std::vector<json>{json::parse(R"({"ret":-1})")}) << run.LogText();
    EXPECT_THAT(heard.lines, Contains(HasSubstr("升级失败：QB_ERROR_KEY_MISMATCH"))) << run.LogText();
    const auto dump = firmwareDump(run, 0);
    EXPECT_EQ(dump["firmware"], "0100");
    EXPECT_EQ(dump["instanceId"], 1) << "the controller restarted";
}

}  // namespace
}  // namespace Dravin::Testing
