#include "Core/Architecture/Logger/LogEventLevel.h"
#include "Core/Dfu/FirmwareUpgrade_Gip.h"
#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Services/FirmwareUpdateService.h"
#include "Core/Services/ProgressInfo.h"
#include "Core/Services/ReturnWatch.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/AppModel/InstalledFolder.h"
#include "Platform/Storage/StorageFile.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/TempFolder.h"
#include "unit/Dfu/ScriptedQuorbel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Dravin::Architecture::Event::EventBus;
using Dravin::Architecture::Event::Object;
using Dravin::Architecture::Logger::LogEventLevel;
using Dravin::Dfu::FirmwareUpgrade_Gip;
using Dravin::Models::UpdateType;
using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Platform::Storage::StorageFile;
using Dravin::Services::FirmwareUpdateService;
using Dravin::Services::ProgressInfo;
using Dravin::Testing::CapturedLog;
using Dravin::Testing::ManualTimeScope;
using Dravin::Testing::TempFolder;
using Dravin::Testing::Dfu::FromControllerLinkMessage;
using Dravin::Testing::Dfu::LinkFrame;
using Dravin::Testing::Dfu::QueueRemovals;
using Dravin::Testing::Dfu::RecordingLink;
using Dravin::Testing::Dfu::ScriptedQuorbel;
using Dravin::Testing::Dfu::TestController;
using Dravin::Testing::Dfu::ToControllerMessage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::uint16_t updateVendor = 0x3A7F;
constexpr std::uint16_t updateProduct = 0x1101;
// The version of the packages the tests install, as the controller's application tells it.
constexpr const char* updatedVersion = "2.1";

// Packages in a fresh folder of the installed files, removed at the end; addressed as the
// catalogue does, relative and with backslashes.
class InstalledPackages {
public:
    InstalledPackages() {
        std::string pattern = (Dravin::Platform::AppModel::InstalledFolder::Path() / "dfu-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a package folder " + pattern);
        root_ = pattern;
    }
    ~InstalledPackages() { Remove(); }
    InstalledPackages(const InstalledPackages&) = delete;
    InstalledPackages& operator=(const InstalledPackages&) = delete;

    // The catalogue's path of `folder`\`name` in this folder.
    std::string FwPath(const std::string& folder, const std::string& name) const {
        return root_.filename().string() + "\\" + folder + "\\" + name;
    }
    // Writes the package and answers its catalogue path.
    std::string Install(const std::string& folder, const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(root_ / folder);
        TempFolder::Write(root_ / folder / name, content);
        return FwPath(folder, name);
    }

    // For a test program that ends without unwinding.
    void Remove() const {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::filesystem::path root_;
};

std::vector<std::uint8_t> updateBytes(const std::string& text) { return {text.begin(), text.end()}; }

// A controller's application answering the key-status question: F4, then the key states.
std::vector<std::uint8_t> ApplicationAnswer() {
    std::vector<std::uint8_t> answer(D4XDevice::MessageLength, 0);
    answer[0] = 0xF4;
    return answer;
}

// The service on the scripted library and a clock of its own, one controller to update,
// the command queue's removals recorded.
class FirmwareUpdateServiceTest : public ::testing::Test {
protected:
    // The removals are recorded before the service listens to them.
    FirmwareUpdateServiceTest() {
        FirmwareUpdateService::Instance();
        library.DuringReset = ComesBack();
    }
    ~FirmwareUpdateServiceTest() override {
        // The updating state of this test's last update ends with it.
        time.Timers().Advance(std::chrono::milliseconds(FirmwareUpdateService::ClearDelayMilliseconds));
    }

    static FirmwareUpdateService& Service() { return FirmwareUpdateService::Instance(); }

    bool UpdateFromPath(const std::string& fwPath, UpdateType type = UpdateType::TripleUBoot) {
        return Service()
            .Update(Service().Reserve(controller.device->InstanceId()), controller.device, fwPath, type,
                    {updatedVersion, false})
            .Get();
    }
    // A library reset after which the controller is back under a new id, its application
    // answering `version` as its proxy hears it.
    std::function<void()> ComesBack(std::string version = updatedVersion) {
        return [this, version] { Service().VersionsRead(*returned.device, version, ""); };
    }
    bool UpdateFromFile(const std::filesystem::path& file) {
        return Service()
            .Update(Service().Reserve(controller.device->InstanceId()), controller.device, StorageFile(file),
                    UpdateType::SingleUBoot)
            .Get();
    }
    // The exit code of a test program that ran a case as a copy of its own: it exits
    // without unwinding, so the packages go first.
    int ExitCode(bool passed) const {
        packages.Remove();
        return passed ? 0 : 1;
    }
    const std::vector<std::uint32_t>& Removed() const { return removals_.Ids(); }

    CapturedLog log;
    ManualTimeScope time;
    ScriptedQuorbel library;
    InstalledPackages packages;
    TestController controller{51, updateVendor, updateProduct};
    // The controller back from its closing reset.
    TestController returned{90, updateVendor, updateProduct};

private:
    QueueRemovals removals_;
};

TEST_F(FirmwareUpdateServiceTest, AKeyMismatchIsRetriedOnceWithTheNoKeyPackageAndOtherFailuresAreNamed) {
    struct Case {
        std::vector<int> results;
        bool answer;
        std::vector<std::string> loaded;
        std::size_t completed;
        const char* failure;  // in the Error line, or none
    };
    const std::vector<Case> cases{
        {{0}, true, {"key package"}, 1, nullptr},
        {{-3, 0}, true, {"key package", "no-key package"}, 2, nullptr},
        {{-3, -3}, false, {"key package", "no-key package"}, 2, "升级失败：QB_ERROR_KEY_MISMATCH"},
        {{12}, false, {"key package"}, 1, "升级失败：12"},
        {{-17}, false, {"key package"}, 1, "升级失败：QB_ERROR_FINISH"},
    };
    // Every "_Key" of the path is replaced on the retry.
    const auto keyPath = packages.Install("Rowan_Key", "RowanPro_Key_2.1.ufw", "key package");
    const auto noKeyPath = packages.Install("Rowan_No_Key", "RowanPro_No_Key_2.1.ufw", "no-key package");
    for (const auto& c : cases) {
        ScriptedQuorbel script;
        CapturedLog caseLog;
        script.UpgradeResults.assign(c.results.begin(), c.results.end());
        script.DuringReset = ComesBack();
        const std::size_t removedBefore = Removed().size();

        EXPECT_EQ(UpdateFromPath(keyPath), c.answer) << c.results[0];

        std::vector<std::vector<std::uint8_t>> loaded;
        for (const auto& call : script.CallsOf("QB_loadFirmwareData")) loaded.push_back(call.bytes);
        std::vector<std::vector<std::uint8_t>> expected;
        for (const auto& text : c.loaded) expected.push_back(updateBytes(text));
        EXPECT_EQ(loaded, expected) << c.results[0];
        EXPECT_EQ(caseLog.Messages(LogEventLevel::Debug, "升级完成").size(), c.completed) << c.results[0];
        const auto errors = caseLog.Messages(LogEventLevel::Error, "升级失败:");
        if (c.failure) {
            ASSERT_EQ(errors.size(), 1u) << c.results[0];
            EXPECT_THAT(errors[0], HasSubstr(c.failure));
        } else {
            EXPECT_THAT(errors, IsEmpty()) << c.results[0];
        }
        // Success restarts the controller into the new firmware: it is reported removed.
        const std::vector<std::uint32_t> removals(Removed().begin() + static_cast<std::ptrdiff_t>(removedBefore),
                                                  Removed().end());
        EXPECT_EQ(removals, c.answer ? std::vector<std::uint32_t>{51} : std::vector<std::uint32_t>{}) << c.results[0];
        if (c.completed == 2) {
            const std::string logged = "UpdateWithFirmwarePath, withKey: ";
            EXPECT_THAT(caseLog.Messages(LogEventLevel::Debug, logged),
                        ElementsAre(logged + "True, UpdateType: TripleUBoot, fwPath: " + keyPath,
                                    logged + "False, UpdateType: TripleUBoot, fwPath: " + noKeyPath));
        }
    }
}

TEST_F(FirmwareUpdateServiceTest, APickedFileIsNeverRetriedAndItsSuccessReportsNoRemoval) {
    TempFolder picked;
    const auto file = picked.Path() / "RowanPro_Key_2.1.ufw";
    TempFolder::Write(file, "picked package");
    struct Case {
        int result;
        bool answer;
    };
    for (const Case c : {Case{-3, false}, Case{0, true}, Case{12, false}}) {
        ScriptedQuorbel script;
        script.UpgradeResults = {c.result, 0};
        script.DuringReset = ComesBack();

        EXPECT_EQ(UpdateFromFile(file), c.answer) << c.result;

        const auto loads = script.CallsOf("QB_loadFirmwareData");
        ASSERT_EQ(loads.size(), 1u) << c.result;
        EXPECT_EQ(loads[0].bytes, updateBytes("picked package"));
        EXPECT_EQ(script.CallsOf("QB_upgradeDeviceByHandle").size(), 1u) << c.result;
    }
    EXPECT_THAT(Removed(), IsEmpty());
}

TEST_F(FirmwareUpdateServiceTest, AMissingOrEmptyPackageIsRefusedWithoutDrivingTheLibrary) {
    TempFolder picked;
    TempFolder::Write(picked.Path() / "empty.ufw", "");
    const auto emptyPath = packages.Install("Rowan_Key", "Empty_Key.ufw", "");
    struct Case {
        const char* name;
        bool path;
        std::string where;
        std::string logged;  // in the read's Error line
    };
    const std::vector<Case> cases{
        {"missing path", true, packages.FwPath("Rowan_Key", "Missing_Key.ufw"), "Missing_Key.ufw"},
        {"empty path", true, emptyPath, "Empty_Key.ufw"},
        {"missing picked file", false, (picked.Path() / "missing.ufw").string(), "missing.ufw"},
        {"empty picked file", false, (picked.Path() / "empty.ufw").string(), "empty.ufw"},
    };
    for (const auto& c : cases) {
        ScriptedQuorbel script;
        CapturedLog caseLog;

        EXPECT_FALSE(c.path ? UpdateFromPath(c.where) : UpdateFromFile(c.where)) << c.name;

        EXPECT_THAT(script.CallNames(), IsEmpty()) << c.name;
        const auto errors = caseLog.Messages(LogEventLevel::Error);
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_THAT(errors[0], HasSubstr(c.logged)) << c.name;
        const auto failures = caseLog.Messages(LogEventLevel::Error, "升级失败:");
        if (c.path) {
            ASSERT_EQ(failures.size(), 1u) << c.name;
            EXPECT_THAT(failures[0], HasSubstr("升级失败：QB_ERROR_NO_FIRMWARE")) << c.name;
        } else {
            EXPECT_THAT(failures, IsEmpty()) << c.name;
        }
    }
    EXPECT_THAT(controller.link->Sent(), IsEmpty());
    EXPECT_THAT(Removed(), IsEmpty());
}

TEST_F(FirmwareUpdateServiceTest, OneUpdateAtATimeAndAnUnusedReservationIsGivenBack) {
    const auto fwPath = packages.Install("Rowan_Key", "RowanPro_Key_2.1.ufw", "key package");
    {
        auto held = Service().Reserve(51);
        ASSERT_TRUE(held);
        const auto refused = Service().Reserve(52);
        EXPECT_FALSE(refused);
        EXPECT_THAT(log.Messages(LogEventLevel::Warning),
                    ElementsAre("A firmware update is running already; the update of 52 is refused"));
        // An empty reservation answers at once and touches neither the library nor the controller.
        const TestController second{52, updateVendor, updateProduct};
        EXPECT_FALSE(
            Service()
                .Update(Service().Reserve(52), second.device, fwPath, UpdateType::TripleUBoot, {updatedVersion, false})
                .Get());
        EXPECT_THAT(library.CallNames(), IsEmpty());
        EXPECT_THAT(second.link->Sent(), IsEmpty());
        EXPECT_NE(FirmwareUpgrade_Gip::Device(), second.device);
    }
    // Dropped unused: the next update may run; while it runs, no other is reserved.
    bool refusedWhileRunning = false;
    library.DuringUpgrade = [&] { refusedWhileRunning = !Service().Reserve(53); };
    EXPECT_TRUE(UpdateFromPath(fwPath));
    EXPECT_TRUE(refusedWhileRunning);
    EXPECT_TRUE(Service().Reserve(54));
}

// While the controller is away for its reset, an arrival of its model is asked for its key
// status at once. One that answers as its application does is left alone. Each time the library
// opens the link again, its frames go to the one arrival left, and that arrival's link answers
// reach the library; the library's verdict on its flash decides: one that shows another flash is
// left alone from then on, the one that shows the flash of the controller reset takes the link.
// Arrivals of other models, before the removal or after another controller's removal, and after
// the link has moved, are not asked at all.
TEST_F(FirmwareUpdateServiceTest, TheLinkMovesOnlyToTheArrivalWhoseFlashTheLibraryFindsIsTheControllers) {
    const auto fwPath = packages.Install("Rowan_Key", "RowanPro_Key_2.1.ufw", "key package");
    const TestController otherProduct{60, updateVendor, 0x1102};
    const TestController otherVendor{61, 0x3A80, updateProduct};
    const TestController beforeRemoval{62, updateVendor, updateProduct};
    const TestController removalOfAnother{63, updateVendor, updateProduct};
    const TestController twin{64, updateVendor, updateProduct};
    const TestController stranger{67, updateVendor, updateProduct};
    const TestController back{65, updateVendor, updateProduct};
    const TestController later{66, updateVendor, updateProduct};
    auto& queue = Dravin::Profile::CommandQueue::Instance();
    std::vector<int> answers;
    std::uint32_t currentWhileAway = 0;
    std::uint32_t currentAfterwards = 0;
    library.DuringUpgrade = [&] {
        answers.push_back(library.Write(LinkFrame(1)));
        Service().RefreshDevice(beforeRemoval.device);
        queue.RaiseDeviceRemoved(99);
        Service().RefreshDevice(removalOfAnother.device);
        answers.push_back(library.Write(LinkFrame(2)));

        queue.RaiseDeviceRemoved(51);
        library.Close();
        Service().RefreshDevice(otherProduct.device);
        Service().RefreshDevice(otherVendor.device);
        Service().RefreshDevice(twin.device);
        twin.Answer(ApplicationAnswer());
        // A try while nothing could be the controller: its frames go where they went.
        library.Open();
        answers.push_back(library.Write(LinkFrame(3)));
        library.Close();

        // A try over an arrival whose flash the library finds is another's.
        Service().RefreshDevice(stranger.device);
        library.Open();
        answers.push_back(library.Write(LinkFrame(4)));
        stranger.Answer(FromControllerLinkMessage(0x4B));
        library.Report(-23, 33, "ERROR: the re-opened device is not the device being upgraded");
        library.Close();

        Service().RefreshDevice(back.device);
        // Failed writes report the controller gone again; what the arrivals showed still holds.
        queue.RaiseDeviceRemoved(51);
        library.Report(0, 34, "re-open device");
        library.Open();
        currentWhileAway = Service().CurrentUpdatingInstanceId();
        answers.push_back(library.Write(LinkFrame(5)));
        back.Answer(FromControllerLinkMessage(0x4C));
        library.Report(0, 38, "");
        currentAfterwards = Service().CurrentUpdatingInstanceId();
        Service().RefreshDevice(later.device);
        stranger.Answer(FromControllerLinkMessage(0x4B));
        answers.push_back(library.Write(LinkFrame(6)));
    };

    EXPECT_TRUE(UpdateFromPath(fwPath));

    EXPECT_THAT(answers, ElementsAre(0, 0, 0, 0, 0, 0));
    const std::vector<std::uint8_t> question{0xF3};
    EXPECT_THAT(controller.SentBytes(),
                ElementsAre(ToControllerMessage(LinkFrame(1)), ToControllerMessage(LinkFrame(2)),
                            ToControllerMessage(LinkFrame(3))));
    EXPECT_THAT(twin.SentBytes(), ElementsAre(question));
    EXPECT_THAT(stranger.SentBytes(), ElementsAre(question, ToControllerMessage(LinkFrame(4))));
    EXPECT_THAT(back.SentBytes(),
                ElementsAre(question, ToControllerMessage(LinkFrame(5)), ToControllerMessage(LinkFrame(6))));
    for (const auto* c : {&otherProduct, &otherVendor, &beforeRemoval, &removalOfAnother, &later}) {
        EXPECT_THAT(c->link->Sent(), IsEmpty()) << c->device->InstanceId();
    }
    EXPECT_EQ(currentWhileAway, 51u);
    EXPECT_EQ(currentAfterwards, 65u);
    EXPECT_EQ(FirmwareUpgrade_Gip::Device(), back.device);
    // The answers of each try's arrival reached the library, and no other.
    const auto heard = library.CallsOf("QB_handleGipData");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].bytes[4], 0xF1);
    EXPECT_EQ(heard[0].bytes[5], 0x4B);
    EXPECT_EQ(heard[1].bytes[5], 0x4C);
    EXPECT_THAT(log.Messages(LogEventLevel::Information),
                ::testing::IsSupersetOf(
                    {"64 runs its application: it is not the controller being updated (51)",
                     "67 does not show the flash of the controller being updated (51): it is not that controller, "
                     "and nothing is written to it",
                     "65 shows the flash of the controller being updated (51): it is that controller, back from its "
                     "reset"}));
    // The success reports the controller under its new id removed.
    EXPECT_THAT(Removed(), ElementsAre(99u, 51u, 51u, 65u));

    // Only the controller the link is bound to is heard.
    ScriptedQuorbel heardLater;
    for (const auto* c : std::initializer_list<const TestController*>{&controller, &twin, &stranger, &later}) {
        c->Answer(FromControllerLinkMessage(0x4C));
    }
    EXPECT_THAT(heardLater.CallNames(), IsEmpty());
    back.Answer(FromControllerLinkMessage(0x4C));
    EXPECT_THAT(heardLater.CallNames(), ElementsAre("QB_handleGipData"));
}

// What an arrival shows decides, whenever it shows it: an application's answer that comes after
// a link frame was written to the arrival still rules it out, a link answer it then sends is not
// the controller's, and the library's next step no longer moves the link to it. An arrival that
// leaves is no longer written to.
TEST_F(FirmwareUpdateServiceTest, AnArrivalRuledOutOrGoneAfterAFrameReachedItNeverTakesTheLink) {
    const auto fwPath = packages.Install("Rowan_Key", "RowanPro_Key_2.1.ufw", "key package");
    const TestController twin{70, updateVendor, updateProduct};
    const TestController leaving{71, updateVendor, updateProduct};
    auto& queue = Dravin::Profile::CommandQueue::Instance();
    std::vector<int> answers;
    library.UpgradeResults = {-5};
    library.DuringUpgrade = [&] {
        queue.RaiseDeviceRemoved(51);
        controller.link->Script({RecordingLink::Outcome::InvalidHandle, RecordingLink::Outcome::InvalidHandle});
        Service().RefreshDevice(twin.device);
        library.Open();
        answers.push_back(library.Write(LinkFrame(1)));
        twin.Answer(ApplicationAnswer());
        twin.Answer(FromControllerLinkMessage(0x4C));
        answers.push_back(library.Write(LinkFrame(2)));
        library.Report(0, 38, "");
        library.Close();
        Service().RefreshDevice(leaving.device);
        library.Open();
        queue.RaiseDeviceRemoved(71);
        answers.push_back(library.Write(LinkFrame(3)));
        library.Report(0, 38, "");
    };

    EXPECT_FALSE(UpdateFromPath(fwPath));

    const std::vector<std::uint8_t> question{0xF3};
    EXPECT_THAT(answers, ElementsAre(0, -1, -1));
    EXPECT_THAT(twin.SentBytes(), ElementsAre(question, ToControllerMessage(LinkFrame(1))));
    EXPECT_THAT(leaving.SentBytes(), ElementsAre(question));
    EXPECT_THAT(library.CallsOf("QB_handleGipData"), IsEmpty());
    EXPECT_EQ(FirmwareUpgrade_Gip::Device(), controller.device);
}

// Two arrivals that could both be the controller back from its reset cannot be told apart by a
// try over one of them: neither is written to from then on, even once one of them answers the
// link, and the Error names both.
TEST_F(FirmwareUpdateServiceTest, TwoArrivalsThatCouldBeTheControllerAreNeitherWrittenTo) {
    const auto fwPath = packages.Install("Rowan_Key", "RowanPro_Key_2.1.ufw", "key package");
    const TestController first{80, updateVendor, updateProduct};
    const TestController second{81, updateVendor, updateProduct};
    const TestController third{82, updateVendor, updateProduct};
    auto& queue = Dravin::Profile::CommandQueue::Instance();
    std::vector<int> answers;
    library.UpgradeResults = {-5};
    library.DuringUpgrade = [&] {
        queue.RaiseDeviceRemoved(51);
        Service().RefreshDevice(first.device);
        Service().RefreshDevice(second.device);
        library.Open();
        answers.push_back(library.Write(LinkFrame(1)));
        first.Answer(FromControllerLinkMessage(0x4C));
        second.Answer(ApplicationAnswer());
        library.Report(0, 38, "");
        library.Close();
        Service().RefreshDevice(third.device);
        library.Open();
        answers.push_back(library.Write(LinkFrame(2)));
    };

    EXPECT_FALSE(UpdateFromPath(fwPath));

    const std::vector<std::uint8_t> question{0xF3};
    EXPECT_THAT(answers, ElementsAre(-1, -1));
    EXPECT_THAT(first.SentBytes(), ElementsAre(question));
    EXPECT_THAT(second.SentBytes(), ElementsAre(question));
    EXPECT_THAT(third.link->Sent(), IsEmpty());
    EXPECT_THAT(library.CallsOf("QB_handleGipData"), IsEmpty());
    EXPECT_THAT(log.Messages(LogEventLevel::Error, "The firmware update of 51 cannot go on: "),
                ElementsAre(HasSubstr(": 80 and 81 arrived while it was away")));
    EXPECT_EQ(FirmwareUpgrade_Gip::Device(), controller.device);
}

// The controller restarts at the closing reset and may be back before the library returns:
// nothing is written to anyone any more, so it is not even asked, and the success reports the
// controller that was reset removed.
TEST_F(FirmwareUpdateServiceTest, AControllerBackBeforeTheClosingResetReturnsIsNotReportedRemoved) {
    const auto fwPath = packages.Install("Rowan_Key", "RowanPro_Key_2.1.ufw", "key package");
    const TestController back{66, updateVendor, updateProduct};
    library.DuringReset = [&] {
        Dravin::Profile::CommandQueue::Instance().RaiseDeviceRemoved(51);
        Service().RefreshDevice(back.device);
        Service().VersionsRead(*back.device, updatedVersion, "");
    };

    EXPECT_TRUE(UpdateFromPath(fwPath));

    EXPECT_EQ(FirmwareUpgrade_Gip::Device(), controller.device);
    EXPECT_EQ(FirmwareUpgrade_Gip::RestartedDevice(), controller.device);
    EXPECT_THAT(back.link->Sent(), IsEmpty());
    EXPECT_THAT(Removed(), ElementsAre(51u, 51u));
}

// After the library's success the update ends only once the controller is back from its closing
// reset, its application answering the package's version (the dongle's for a dongle's package,
// any for a picked file). The controller that was reset, other models and units at other
// versions do not end it; without the controller back it fails after the bound, saying so.
TEST_F(FirmwareUpdateServiceTest, TheUpdateSucceedsOnlyOnceTheControllerIsBackRunningThePackage) {
    const auto fwPath = packages.Install("Rowan_Key", "RowanPro_Key_2.1.ufw", "key package");
    TempFolder picked;
    const auto file = picked.Path() / "RowanPro.ufw";
    TempFolder::Write(file, "picked package");
    const TestController otherProduct{92, updateVendor, 0x1102};
    using Reads = std::vector<std::tuple<const TestController*, std::string, std::string>>;
    struct Case {
        const char* name;
        bool picked;
        bool ofDongle;
        Reads reads;  // after the reset: who answers which firmware and dongle versions
        bool answer;
        const char* error;  // the Error line when it fails
    };
    const std::string v = updatedVersion;
    const std::vector<Case> cases{
        {"back at the version", false, false, {{&returned, v, "1.0"}}, true, nullptr},
        {"a unit at another version, then the controller",
         false,
         false,
         {{&returned, "1.9", "1.0"}, {&returned, v, "1.0"}},
         true,
         nullptr},
        {"the dongle back at the version", false, true, {{&returned, "1.0", v}}, true, nullptr},
        {"back, but the controller at the dongle's version",
         false,
         true,
         {{&returned, v, "1.0"}},
         false,
         "The firmware update of 51 was written, but the controller did not come back with its dongle at 2.1 within "
         "60 s"},
        {"only the controller reset and another model",
         false,
         false,
         {{&controller, v, ""}, {&otherProduct, v, ""}},
         false,
         "The firmware update of 51 was written, but the controller did not come back at 2.1 within 60 s"},
        {"a picked file, back at any version", true, false, {{&returned, "1.9", ""}}, true, nullptr},
        {"a picked file, not back",
         true,
         false,
         {},
         false,
         "The firmware update of 51 was written, but the controller did not come back running its application "
         "within 60 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog caseLog;
        library.DuringReset = [&] {
            for (const auto& [who, firmware, dongle] : c.reads) Service().VersionsRead(*who->device, firmware, dongle);
            time.Timers().Advance(std::chrono::milliseconds(Dravin::Services::ReturnWatch::BoundMilliseconds));
        };
        const bool answer = c.picked ? UpdateFromFile(file)
                                     : Service()
                                           .Update(Service().Reserve(51), controller.device, fwPath,
                                                   UpdateType::TripleUBoot, {updatedVersion, c.ofDongle})
                                           .Get();
        EXPECT_EQ(answer, c.answer);
        const auto errors = caseLog.Messages(LogEventLevel::Error);
        if (c.error) {
            EXPECT_THAT(errors, ElementsAre(c.error));
        } else {
            EXPECT_THAT(errors, IsEmpty());
        }
    }
}

TEST_F(FirmwareUpdateServiceTest, TheUpdatingStateEndsThreeSecondsAfterTheLastUpdateNotAfterAnEarlierOne) {
    const auto fwPath = packages.Install("Rowan_Key", "RowanPro_Key_2.1.ufw", "key package");
    using std::chrono::milliseconds;
    const milliseconds delay(FirmwareUpdateService::ClearDelayMilliseconds);

    EXPECT_TRUE(UpdateFromPath(fwPath));
    time.Timers().Advance(delay - milliseconds(1));
    EXPECT_TRUE(FirmwareUpdateService::IsUpdating());

    // A second update starts before the first one's clear is due; that time passes while it runs.
    const TestController second{52, updateVendor, updateProduct};
    bool updatingMidway = false;
    std::uint32_t idMidway = 0;
    library.DuringUpgrade = [&] {
        time.Timers().Advance(delay);
        updatingMidway = FirmwareUpdateService::IsUpdating();
        idMidway = Service().CurrentUpdatingInstanceId();
    };
    EXPECT_TRUE(
        Service()
            .Update(Service().Reserve(52), second.device, fwPath, UpdateType::TripleUBoot, {updatedVersion, false})
            .Get());
    EXPECT_TRUE(updatingMidway);
    EXPECT_EQ(idMidway, 52u);

    time.Timers().Advance(delay - milliseconds(1));
    EXPECT_TRUE(FirmwareUpdateService::IsUpdating());
    EXPECT_EQ(Service().CurrentUpdatingInstanceId(), 52u);
    time.Timers().Advance(milliseconds(1));
    EXPECT_FALSE(FirmwareUpdateService::IsUpdating());
    EXPECT_EQ(Service().CurrentUpdatingInstanceId(), 0u);
    EXPECT_EQ(Service().CurrentUpdatingPid(), 0u);
}

// Progress reports reach the host made last, and the host tests of this program make their
// own: the case runs in a fresh copy of the test program, where the service's is the only one.
TEST_F(FirmwareUpdateServiceTest, EachProgressReportGoesToTheUpdatedControllersProxyAndIsOnlyMissedWhileItHasNone) {
    const auto reportedAndMissed = [&] {
        TempFolder picked;
        const auto file = picked.Path() / "RowanPro.ufw";
        TempFolder::Write(file, "picked package");
        std::vector<nlohmann::ordered_json> delivered;
        EventBus::Subscribe<Object>(
            "updateProgressChanged",
            [&](const Object& request) {
                if (request.As<ProgressInfo>() != nullptr) delivered.push_back(request.ToJson());
                return Dravin::Architecture::Async::Task<>::CompletedTask();
            },
            "51");
        library.DuringUpgrade = [&] {
            library.Report(0, 40, "写入\n");
            // The proxy is gone while the controller restarts.
            EventBus::Unsubscribe("updateProgressChanged", "51");
            library.Report(0, 45, "re-open device");
        };
        const bool updated = UpdateFromFile(file);
        const auto warnings = log.Messages(LogEventLevel::Warning, "updateProgressChanged not delivered: ");
        const nlohmann::ordered_json expected{{"ret", 0}, {"progress", 40}, {"msg", "写入\\x0A"}};
        const bool missedOnce =
            warnings.size() == 1 && warnings[0].find("updateProgressChanged/51") != std::string::npos;
        if (updated && delivered == std::vector{expected} && missedOnce) return true;
        std::cerr << "updated " << updated << ", delivered " << nlohmann::ordered_json(delivered).dump()
                  << ", warnings " << nlohmann::ordered_json(warnings).dump() << "\n";
        return false;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ExitCode(reportedAndMissed())), ::testing::ExitedWithCode(0), "");
}

TEST_F(FirmwareUpdateServiceTest, EachUpdateCountsItsStaleHandleFailuresFromZero) {
    TempFolder picked;
    const auto file = picked.Path() / "RowanPro.ufw";
    TempFolder::Write(file, "picked package");
    std::vector<int> answers;
    library.DuringUpgrade = [&] {
        controller.link->Script({RecordingLink::Outcome::InvalidHandle});
        answers.push_back(library.Write(LinkFrame(1)));
    };

    EXPECT_TRUE(UpdateFromFile(file));
    EXPECT_TRUE(UpdateFromFile(file));

    EXPECT_THAT(answers, ElementsAre(-1, -1));
    EXPECT_THAT(Removed(), IsEmpty());
}

// Once the library has returned nothing is written to the controller any more: a removal and
// an arrival afterwards, within the updating state's tail or after it, change nothing.
TEST_F(FirmwareUpdateServiceTest, AfterTheUpdateEndedNoArrivalIsTakenForTheController) {
    TempFolder picked;
    const auto file = picked.Path() / "RowanPro.ufw";
    TempFolder::Write(file, "picked package");
    auto& queue = Dravin::Profile::CommandQueue::Instance();
    EXPECT_TRUE(UpdateFromFile(file));
    EXPECT_TRUE(FirmwareUpdateService::IsUpdating());

    const TestController back{66, updateVendor, updateProduct};
    queue.RaiseDeviceRemoved(51);
    EXPECT_FALSE(Service().WatingForNextDeviceAppear());
    Service().RefreshDevice(back.device);
    EXPECT_EQ(FirmwareUpgrade_Gip::Device(), controller.device);
    EXPECT_THAT(back.link->Sent(), IsEmpty());
    EXPECT_EQ(Service().CurrentUpdatingInstanceId(), 51u);
}

}  // namespace
