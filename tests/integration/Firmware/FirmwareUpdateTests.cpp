#include "FirmwareRig.h"

#include "Core/Services/FirmwareUpdateService.h"
#include "Simulator/BootCode/BootBlock.h"
#include "Simulator/BootCode/FaultPlan.h"
#include "Simulator/Controllers/ControllerState.h"
#include "fixtures/RecordingFilePicker.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const ordered_json firmwareTestStarted = ordered_json::parse(R"({"smoothProgress":true,"estimatedDuration":145})");
const ordered_json firmwareTestSucceeded = ordered_json::parse(R"({"ret":0})");
const ordered_json firmwareTestFailed = ordered_json::parse(R"({"ret":-1})");

// The proxy of the controller that came back heard the update's progress past its re-open
// (which counts from 33 up to 37). Whether it hears the re-open itself depends on how soon
// the controller is back.
bool firmwareTestProgressAfterReopen(const std::vector<std::string>& lines) {
    constexpr std::string_view prefix = "FirmwareUpdateService_OnProgressChange: 0, ";
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        if (!line.starts_with(prefix)) return false;
        return std::stoi(line.substr(prefix.size())) > 37;
    });
}

// Every byte of a package past its first 64 inverted.
void firmwareTestCorrupt(const std::filesystem::path& package) {
    std::fstream file(package, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 64u) << package;
    for (std::size_t i = 64; i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
    file.seekp(0);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A wired RowanPro asked to update from its mode's package goes through the library and its
// boot code, restarts into the new firmware and comes back under a new id with the package's
// version, no longer offered an update.
TEST_F(FirmwareUpdateTest, AWiredRowanProIsUpdatedAndComesBackWithTheNewVersion) {
    const auto controller = PlugLoaded(WiredRowanPro);
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestToUpdate", id);
    const auto finished = WaitForFinished();
    ASSERT_EQ(finished, firmwareTestSucceeded) << LogText();
    EXPECT_EQ(Payloads("UDiskUpgradeStarted"), std::vector{firmwareTestStarted});
    EXPECT_THAT(LogLines(Level::Information), Contains(HasSubstr("FirmwareUpdateService_OnProgressChange: 0, 100, ")));
    EXPECT_THAT(LogLines(Level::Information), Contains(HasSubstr("Update finished with result: True, cost: ")));
    EXPECT_THAT(Payloads("removeDeviceById"), Contains(ordered_json(id)));

    // Back under a new id, with the flashed version, the package no longer an update.
    ordered_json back;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& properties : Payloads("updateDeviceProperties")) {
            if (properties.value("deviceId", "") != std::to_string(id)) back = properties;
        }
        return back.is_object();
    })) << LogText();
    EXPECT_NE(back["deviceId"], std::to_string(id));
    EXPECT_EQ(back["state"]["firmwareVersion"], "9.9.9");
    EXPECT_EQ(back["config"]["dfuPackageInfo"]["hasUpdate"], false);
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), "0999");
    EXPECT_FALSE(controller->InBootMode());
    EXPECT_THAT(UnexpectedErrors(), IsEmpty()) << LogText();
}

// A controller back from its closing reset before the library has returned keeps its new
// proxy: the update's success removes the controller that was reset, not the one back.
TEST_F(FirmwareUpdateTest, AControllerBackBeforeTheUpdateEndsKeepsItsNewProxy) {
    const auto controller = PlugLoaded(WiredRowanPro, [](const Controller& unplugged) {
        unplugged->Update([](auto& state) { state.ResetDowntime = 100ms; });
    });
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestSucceeded) << LogText();

    const auto backId = controller->Device()->InstanceId();
    ASSERT_NE(backId, id);
    EXPECT_THAT(Payloads("removeDeviceById"), Not(Contains(ordered_json(backId)))) << LogText();
    EXPECT_TRUE(WaitFor([&] { return Proxies().Find(backId) != nullptr; })) << LogText();
    EXPECT_TRUE(WaitFor([&] {
        for (const auto& profiles : Payloads("setProfile")) {
            if (profiles.value("deviceId", "") == std::to_string(backId)) return true;
        }
        return false;
    })) << LogText();
    EXPECT_THAT(UnexpectedErrors(), IsEmpty()) << LogText();
}

// The dongle's package has no base image: the controller resets mid-way, comes back in boot
// mode under a new id, and the update goes on with it to the end.
TEST_F(FirmwareUpdateTest, AWirelessRowanProIsFollowedAcrossItsResetMidWay) {
    const auto controller = PlugLoaded(WirelessRowanPro, [](const Controller& unplugged) {
        unplugged->Update([](auto& state) { state.DongleDigits = "0100"; });
    });
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestToUpdate", id);
    const auto finished = WaitForFinished();
    ASSERT_EQ(finished, firmwareTestSucceeded) << LogText();
    EXPECT_EQ(Payloads("UDiskUpgradeStarted").size(), 1u);
    EXPECT_THAT(Payloads("removeDeviceById"), Contains(ordered_json(id)));
    // The link went to the controller, then, before the update ended, to it again under the
    // id it came back with.
    std::vector<std::string> links;
    for (const auto& line : LogLines()) {
        if (line.starts_with("FirmwareUpgrade_Gip更新设备句柄") || line.starts_with("Update finished with result: ")) {
            links.push_back(line);
        }
    }
    ASSERT_EQ(links.size(), 3u) << LogText();
    EXPECT_THAT(links[0], HasSubstr("InstanceId=" + std::to_string(id)));
    EXPECT_THAT(links[1], HasSubstr("更新设备句柄"));
    EXPECT_THAT(links[1], Not(HasSubstr("InstanceId=" + std::to_string(id))));
    EXPECT_THAT(links[2], HasSubstr("Update finished with result: True"));
    EXPECT_TRUE(firmwareTestProgressAfterReopen(LogLines(Level::Information))) << LogText();
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), "0999");
    EXPECT_THAT(UnexpectedErrors(), IsEmpty()) << LogText();
}

// Once the controller is back from its mid-way reset and has the link, a unit of the same
// model plugged in while the update goes on is never sent a link message.
TEST_F(FirmwareUpdateTest, ALaterSameModelArrivalDoesNotGetTheLink) {
    const auto controller = PlugLoaded(WirelessRowanPro, [](const Controller& unplugged) {
        unplugged->Update([](auto& state) { state.DongleDigits = "0100"; });
    });
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestToUpdate", id);
    const auto linkMoves = [&] {
        std::size_t moves = 0;
        for (const auto& line : LogLines(Level::Debug)) moves += line.starts_with("FirmwareUpgrade_Gip更新设备句柄");
        return moves;
    };
    ASSERT_TRUE(WaitFor([&] { return linkMoves() == 2; })) << LogText();
    const auto later = Plug(WirelessRowanPro);

    ASSERT_EQ(WaitForFinished(), firmwareTestSucceeded) << LogText();
    EXPECT_EQ(linkMoves(), 2u) << LogText();
    EXPECT_EQ(LinkMessagesReceived(later), 0u);
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), "0999");
}

// Two units of one model: while the one being updated is away for its reset half-way, the
// other is unplugged and plugged back. It runs its application, so it is left alone and
// loads as an ordinary controller; the update goes on with the controller it was asked for,
// which comes back with the dongle package's version on its dongle, and the page hears one
// success.
TEST_F(FirmwareUpdateTest, ATwinPluggedBackDuringTheResetIsLeftAloneAndTheUpdateEndsOnTheControllerAskedFor) {
    const auto oldDongle = [](const Controller& unplugged) {
        unplugged->Update([](auto& state) { state.DongleDigits = "0100"; });
    };
    const auto controller = PlugLoaded(WirelessRowanPro, oldDongle);
    const auto twin = PlugLoaded(WirelessRowanPro, oldDongle);
    const auto id = controller->Device()->InstanceId();
    const auto twinBefore = twin->State();
    const auto twinFlashed = twin->Firmware()->FlashedVersion();
    AtNextReset(controller, [this, twin] {
        Unplug(twin);
        PlugIn(twin);
    });
    ClearCalls();

    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestSucceeded) << LogText();
    ASSERT_TRUE(twin->Device()) << "the twin was not plugged back:\n" << LogText();
    const auto twinId = twin->Device()->InstanceId();
    EXPECT_THAT(LogLines(Level::Information),
                Contains(std::to_string(twinId) + " runs its application: it is not the controller being updated (" +
                         std::to_string(id) + ")"))
        << LogText();
    // Back from the closing reset, the page sees the dongle at the package's version.
    ordered_json back;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& properties : Payloads("updateDeviceProperties")) {
            const auto device = properties.value("deviceId", "");
            if (device != std::to_string(id) && device != std::to_string(twinId)) back = properties;
        }
        return back.is_object();
    })) << LogText();
    EXPECT_EQ(back["state"]["dongleVersion"], "9.9.9");
    EXPECT_EQ(back["state"]["firmwareVersion"], "1.5.2");
    EXPECT_EQ(back["config"]["dfuPackageInfo"]["hasUpdate"], false);
    EXPECT_EQ(Payloads("UDiskUpgradeFinished").size(), 1u);
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), "0999");

    // The twin was never sent a link message; it keeps its firmware and memory, and loads.
    EXPECT_EQ(LinkMessagesReceived(twin), 0u);
    EXPECT_EQ(twin->Firmware()->FlashedVersion(), twinFlashed);
    const auto twinAfter = twin->State();
    EXPECT_EQ(twinAfter.FirmwareDigits, twinBefore.FirmwareDigits);
    EXPECT_EQ(twinAfter.DongleDigits, twinBefore.DongleDigits);
    for (const std::uint8_t slot : {1, 2, 3, 4, 5})
        EXPECT_EQ(twinAfter.Memory.Slot(slot), twinBefore.Memory.Slot(slot));
    EXPECT_TRUE(WaitFor([&] {
        for (const auto& profiles : Payloads("setProfile")) {
            if (profiles.value("deviceId", "") == std::to_string(twinId)) return true;
        }
        return false;
    })) << LogText();
    EXPECT_THAT(UnexpectedErrors(), IsEmpty()) << LogText();
}

// A controller that arrives running its boot code while the one being updated is away cannot
// be told apart from it when that one is back too: neither is written to, the update fails
// with an Error naming both, and the page hears one failure.
TEST_F(FirmwareUpdateTest, AnotherControllerInItsBootCodeDuringTheResetEndsTheUpdateWritingToNeither) {
    const auto controller = PlugLoaded(WirelessRowanPro, [](const Controller& unplugged) {
        unplugged->Update([](auto& state) {
            state.DongleDigits = "0100";
            state.ResetDowntime = 100ms;
        });
    });
    const auto stranded = Add(WirelessRowanPro, [](const Controller& unplugged) { unplugged->StartInBootMode(); });
    const auto id = controller->Device()->InstanceId();
    AtNextReset(controller, [this, stranded] { PlugIn(stranded); });
    ClearCalls();

    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestFailed) << LogText();
    EXPECT_EQ(Payloads("UDiskUpgradeFinished").size(), 1u);
    ASSERT_TRUE(controller->Device() && stranded->Device());
    const auto ids = {controller->Device()->InstanceId(), stranded->Device()->InstanceId()};
    const auto refusals = LogLines(Level::Error);
    const auto refusal = std::ranges::find_if(refusals, [&](const std::string& line) {
        return line.starts_with("The firmware update of " + std::to_string(id) + " cannot go on: ");
    });
    ASSERT_NE(refusal, refusals.end()) << LogText();
    for (const auto arrival : ids) EXPECT_THAT(*refusal, HasSubstr(std::to_string(arrival)));
    EXPECT_EQ(controller->LinkMessagesThisConnection(), 0u);
    EXPECT_EQ(stranded->LinkMessagesThisConnection(), 0u);
    EXPECT_THAT(LogLines(Level::Error), Contains(HasSubstr("升级失败：QB_ERROR_OPEN_DEVICE"))) << LogText();
}

// Another model's package in the place of the mode's, with and without the key, is refused
// by the controller: the update fails and the controller keeps its firmware.
TEST_F(FirmwareUpdateTest, AnotherModelsPackageIsRefusedByTheController) {
    ReplacePackage(WiredPackage, "CedarPro/CEDAR_PRO_V191_Key.ufw");
    ReplacePackage(WiredPackageWithoutKey, "CedarPro/CEDAR_PRO_V191_No_Key.ufw");
    const auto controller = PlugLoaded(WiredRowanPro);
    const auto id = controller->Device()->InstanceId();
    const auto flashed = controller->Firmware()->FlashedVersion();
    ClearCalls();

    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestFailed) << LogText();
    EXPECT_THAT(LogLines(Level::Error), Contains(HasSubstr("升级失败：QB_ERROR_KEY_MISMATCH"))) << LogText();
    EXPECT_EQ(std::ranges::count(LogLines(Level::Debug), std::string("升级完成")), 2);
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), flashed);
    EXPECT_EQ(controller->State().FirmwareDigits, "0152");
    EXPECT_EQ(controller->Device()->InstanceId(), id) << "the controller restarted";
}

// An update that starts within the tail of the last one keeps its state to its end: the
// last one's clear never ends it, and its controller is followed across its reset.
TEST_F(FirmwareUpdateTest, AnUpdateStartedWithinTheLastOnesTailKeepsItsState) {
    const auto controller = PlugLoaded(WirelessRowanPro, [](const Controller& unplugged) {
        unplugged->Update([](auto& state) { state.DongleDigits = "0100"; });
    });
    const auto id = controller->Device()->InstanceId();
    firmwareTestCorrupt(InstalledPackage(WirelessPackage));
    firmwareTestCorrupt(InstalledPackage(WirelessPackageWithoutKey));
    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestFailed) << LogText();
    RestorePackages();
    ClearCalls();

    // At once: the failed update's clear falls due while this one runs, after its reset.
    Request("requestToUpdate", id);
    auto& service = Services::FirmwareUpdateService::Instance();
    bool clearedWhileRunning = false;
    ASSERT_TRUE(WaitFor([&] {
        if (service.IsRunning() && !Services::FirmwareUpdateService::IsUpdating()) clearedWhileRunning = true;
        return !Payloads("UDiskUpgradeFinished").empty();
    })) << LogText();
    EXPECT_EQ(Payloads("UDiskUpgradeFinished"), std::vector{firmwareTestSucceeded}) << LogText();
    EXPECT_FALSE(clearedWhileRunning);
    EXPECT_TRUE(firmwareTestProgressAfterReopen(LogLines(Level::Information))) << LogText();
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), "0999");
}

// A package the library refuses ends the update with a failure, the controller untouched.
TEST_F(FirmwareUpdateTest, ACorruptPackageEndsTheUpdateWithAFailureAndErasesNothing) {
    const auto controller = PlugLoaded(WiredRowanPro);
    const auto id = controller->Device()->InstanceId();
    const auto flashed = controller->Firmware()->FlashedVersion();
    // Both forms, so that a retry without the key finds no good one either.
    firmwareTestCorrupt(InstalledPackage(WiredPackage));
    firmwareTestCorrupt(InstalledPackage(WiredPackageWithoutKey));
    ClearCalls();

    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestFailed) << LogText();
    EXPECT_EQ(Payloads("UDiskUpgradeStarted"), std::vector{firmwareTestStarted});
    EXPECT_THAT(LogLines(Level::Error), Contains(HasSubstr("升级失败:")));
    EXPECT_THAT(LogLines(Level::Information), Contains(HasSubstr("Update finished with result: False, cost: ")));
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), flashed);
    EXPECT_EQ(controller->Device()->InstanceId(), id) << "the controller restarted";
    EXPECT_THAT(Payloads("removeDeviceById"), Not(Contains(ordered_json(id))));
}

// After a good update the library still holds its package: a package missing from the
// installed files is refused before the controller hears anything, never made up for by it.
TEST_F(FirmwareUpdateTest, AMissingPackageAfterAGoodUpdateIsRefusedWithoutALinkMessage) {
    const auto controller = PlugLoaded(WiredRowanPro);
    const auto id = controller->Device()->InstanceId();
    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestSucceeded) << LogText();
    std::uint32_t backId = 0;
    ASSERT_TRUE(WaitFor([&] {
        const auto device = controller->Device();
        if (!device || device->InstanceId() == id) return false;
        const auto proxy = Proxies().Find(device->InstanceId());
        if (!proxy || proxy->GetDeviceState().isLoading) return false;
        backId = device->InstanceId();
        return true;
    })) << LogText();
    std::filesystem::remove(InstalledPackage(WiredPackage));
    std::filesystem::remove(InstalledPackage(WiredPackageWithoutKey));
    const auto linkMessages = LinkMessagesReceived(controller);
    ClearCalls();

    Request("requestToUpdate", backId);
    ASSERT_EQ(WaitForFinished(), firmwareTestFailed) << LogText();
    EXPECT_THAT(LogLines(Level::Error), Contains(HasSubstr("升级失败：QB_ERROR_NO_FIRMWARE"))) << LogText();
    EXPECT_EQ(LinkMessagesReceived(controller), linkMessages);
    EXPECT_EQ(controller->Device()->InstanceId(), backId) << "the controller restarted";
}

// A controller whose boot code has no firmware key refuses the package with the key: the
// update is tried again with the package without one, and its end logged for both tries.
TEST_F(FirmwareUpdateTest, AKeyMismatchIsRetriedWithoutTheKeyAndSucceeds) {
    const auto controller =
        PlugLoaded(WiredRowanPro, [](const Controller& unplugged) { unplugged->SetKeylessBootCode(true); });
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestSucceeded) << LogText();
    EXPECT_EQ(Payloads("UDiskUpgradeStarted"), std::vector{firmwareTestStarted});
    EXPECT_THAT(LogLines(Level::Debug),
                Contains("UpdateWithFirmwarePath, withKey: False, UpdateType: TripleUBoot, fwPath: "
                         R"(FirmwarePackages\RowanPro\PCWireless\WB_PQ4203_DV_V999_No_Key.ufw)"))
        << LogText();
    EXPECT_EQ(std::ranges::count(LogLines(Level::Debug), std::string("升级完成")), 2);
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), "0999");
}

// A controller that reports a failed upgrade is not restarted; the page hears of the failure.
TEST_F(FirmwareUpdateTest, AFailedResultEndsTheUpdateWithAFailure) {
    const auto controller = PlugLoaded(WiredRowanPro, [](const Controller& unplugged) {
        Simulator::BootCode::FaultRule failed;
        failed.point = Simulator::BootCode::FaultPoint::Reply;
        failed.action = Simulator::BootCode::FaultAction::SetField;
        failed.command = Simulator::BootCode::BootBlock::UpgradeResult;
        failed.offset = Simulator::BootCode::BootBlock::FirstArgumentOffset;
        failed.value = 5;
        unplugged->Firmware()->Boot().addFault(failed);
    });
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestFailed) << LogText();
    EXPECT_THAT(LogLines(Level::Error), Contains(HasSubstr("升级失败：QB_ERROR_FINISH"))) << LogText();
    EXPECT_EQ(controller->Device()->InstanceId(), id) << "the controller restarted";
    EXPECT_THAT(Payloads("removeDeviceById"), Not(Contains(ordered_json(id))));
}

// A controller unplugged mid-update is reported removed; the update fails and its state
// clears after the tail. Its boot code answers no write after the first, so the update is
// still running when it is unplugged, however fast the first write came.
TEST_F(FirmwareUpdateTest, AControllerUnpluggedMidUpdateEndsItWithAFailure) {
    const auto controller = PlugLoaded(WiredRowanPro, [](const Controller& unplugged) {
        Simulator::BootCode::FaultRule silent;
        silent.point = Simulator::BootCode::FaultPoint::Reply;
        silent.action = Simulator::BootCode::FaultAction::Drop;
        silent.command = Simulator::BootCode::BootBlock::Write;
        silent.nth = 2;
        silent.times = 0;
        unplugged->Firmware()->Boot().addFault(silent);
    });
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestToUpdate", id);
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& line : LogLines(Level::Information)) {
            if (line.starts_with("FirmwareUpdateService_OnProgressChange: 0, ") &&
                !line.starts_with("FirmwareUpdateService_OnProgressChange: 0, 0,")) {
                return true;
            }
        }
        return false;
    })) << LogText();
    Unplug(controller);

    ASSERT_EQ(WaitForFinished(), firmwareTestFailed) << LogText();
    EXPECT_THAT(Payloads("removeDeviceById"), Contains(ordered_json(id)));
    EXPECT_TRUE(WaitFor([] { return !Services::FirmwareUpdateService::IsUpdating(); }));
    EXPECT_EQ(Services::FirmwareUpdateService::Instance().CurrentUpdatingInstanceId(), 0u);
}

// While one update runs, a request for another controller is refused: a Warning, nothing
// sent to it, the page told of one update only.
TEST_F(FirmwareUpdateTest, ASecondRequestWhileOneRunsIsRefused) {
    const auto first = PlugLoaded(WiredRowanPro);
    const auto second = PlugLoaded(WiredRowanPro);
    const auto firstId = first->Device()->InstanceId();
    const auto secondId = second->Device()->InstanceId();
    ClearCalls();

    Request("requestToUpdate", firstId);
    Request("requestToUpdate", secondId);
    ASSERT_EQ(WaitForFinished(), firmwareTestSucceeded) << LogText();
    EXPECT_THAT(LogLines(Level::Warning), Contains("A firmware update is running already; the update of " +
                                                   std::to_string(secondId) + " is refused"));
    EXPECT_EQ(Payloads("UDiskUpgradeStarted"), std::vector{firmwareTestStarted});
    EXPECT_EQ(Payloads("UDiskUpgradeFinished").size(), 1u);
    EXPECT_EQ(LinkMessagesReceived(second), 0u);
    EXPECT_GT(LinkMessagesReceived(first), 0u);
    EXPECT_EQ(first->Firmware()->FlashedVersion(), "0999");
}

// A file the user picks is flashed; a cancelled pick sends nothing.
TEST_F(FirmwareUpdateTest, APickedFileIsFlashed) {
    const auto picker = std::make_shared<RecordingFilePicker>();
    const FilePickerBackendScope pickerScope(picker);
    picker->Pick(InstalledPackage(WiredPackage));
    const auto controller = PlugLoaded(WiredRowanPro);
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestSelectFileToUpdate", id);
    ASSERT_EQ(WaitForFinished(), firmwareTestSucceeded) << LogText();
    EXPECT_EQ(picker->Requests(), std::vector<std::vector<std::string>>{{".ufw"}});
    EXPECT_EQ(Payloads("UDiskUpgradeStarted"), std::vector{firmwareTestStarted});
    EXPECT_EQ(controller->Firmware()->FlashedVersion(), "0999");
}

TEST_F(FirmwareUpdateTest, ACancelledPickSendsNothing) {
    const auto picker = std::make_shared<RecordingFilePicker>();
    const FilePickerBackendScope pickerScope(picker);
    picker->Cancel();
    const auto controller = PlugLoaded(WiredRowanPro);
    const auto id = controller->Device()->InstanceId();
    ClearCalls();

    Request("requestSelectFileToUpdate", id);
    ASSERT_TRUE(WaitFor([&] { return picker->Requests().size() == 1; })) << LogText();
    DrainUi();
    EXPECT_THAT(Payloads("UDiskUpgradeStarted"), IsEmpty());
    EXPECT_FALSE(Services::FirmwareUpdateService::Instance().IsRunning());
    EXPECT_EQ(LinkMessagesReceived(controller), 0u);
}

}  // namespace
}  // namespace Dravin::Testing
