/*
 * Runs firmware upgrades against a scripted library and recording controllers, and checks the
 * calls, frames, log entries and removals that come out. Data passes in two directions: the
 * library writes frames that the host sends to the controller, and messages from the controller
 * are handed back to the library. Writes and progress reports are made from the DuringUpgrade
 * hook, which Upgrade() sets off. The current controller and the count of failed sends belong to
 * the class FirmwareUpgrade_Gip and not to one host, so they outlast a test, and tests set or
 * reset them first.
 */
#include "Core/Architecture/Logger/LogEventLevel.h"
#include "Core/Dfu/FirmwareUpgrade_Gip.h"
#include "Core/Dfu/ProductLine.h"
#include "Core/Dfu/QB_ErrorCode.h"
#include "Core/Profile/CommandQueue.h"
#include "fixtures/ManualTimerService.h"
#include "unit/Dfu/ScriptedQuorbel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Dravin::Architecture::Logger::LogEventLevel;
using Dravin::Dfu::FirmwareUpgrade_Gip;
using Dravin::Dfu::ProductLine;
using Dravin::Dfu::QB_ErrorCode;
using Dravin::Models::UpdateType;
using Dravin::Testing::CapturedLog;
using Dravin::Testing::ManualTimeScope;
using Dravin::Testing::Dfu::LinkFrame;
using Dravin::Testing::Dfu::QueueRemovals;
using Dravin::Testing::Dfu::RecordingLink;
using Dravin::Testing::Dfu::ScriptedQuorbel;
using Dravin::Testing::Dfu::TestController;
using Dravin::Testing::Dfu::ToControllerMessage;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Outcome = RecordingLink::Outcome;

constexpr std::uint16_t hostVendor = 0x3A7F;
constexpr std::uint16_t hostProduct = 0x1101;

// A host on the scripted library, the command queue on a clock of its own, its removals
// recorded.
class FirmwareHostTest : public ::testing::Test {
protected:
    // The count of failed sends is static. One stale-handle failure left by an earlier test would
    // make the next one look like the second in a row.
    FirmwareHostTest() { FirmwareUpgrade_Gip::ResetSendFailures(); }

    // Waits for the result, so whatever the DuringUpgrade hook has collected is complete when this
    // returns.
    QB_ErrorCode Upgrade() { return host.Update().Get(); }
    const std::vector<std::uint32_t>& Removed() const { return removals_.Ids(); }

    CapturedLog log;
    ManualTimeScope time;
    // Declared before the host so that it is there first and is destroyed after it. A test may
    // create another ScriptedQuorbel, which then receives the calls in place of this one.
    ScriptedQuorbel library;
    FirmwareUpgrade_Gip host;
    // The removal test expects this id, 41, in the recorded removals.
    TestController controller{41, hostVendor, hostProduct};

private:
    QueueRemovals removals_;
};

TEST_F(FirmwareHostTest, TheControllerIsResetOnlyAfterAResultThatIsNotNegativeAndAnOpenedLinkIsAlwaysClosed) {
    struct Case {
        int result;
        bool reset;
    };
    // Zero and a positive result lead to a reset and a negative one does not, while closing
    // follows in each case. The library's number is returned unchanged, so 12 comes back as 12.
    for (const Case c : {Case{0, true}, Case{12, true}, Case{-1, false}, Case{-3, false}, Case{-17, false}}) {
        ScriptedQuorbel script;
        script.UpgradeResults = {c.result};
        EXPECT_EQ(static_cast<int>(Upgrade()), c.result) << c.result;
        std::vector<std::string> expected{"QB_registerGipOperations", "QB_openDevice", "QB_upgradeDeviceByHandle"};
        if (c.reset) expected.push_back("QB_resetDevice");
        expected.push_back("QB_closeDevice");
        EXPECT_EQ(script.CallNames(), expected) << c.result;
        // The link is opened by the name "F" and every call goes to the host's one handle.
        const auto calls = script.Calls();
        EXPECT_EQ(std::string(calls.at(1).bytes.begin(), calls.at(1).bytes.end()), "F");
        // Starts at the third call because registering and opening happen before there is a handle
        // to pass.
        for (std::size_t i = 2; i < calls.size(); ++i) EXPECT_EQ(calls[i].first, 2u) << calls[i].name;
    }
}

TEST_F(FirmwareHostTest, AZeroHandleFromOpenEndsTheUpgradeWithOpenDeviceWithoutResetOrClose) {
    library.OpenResult = 0;
    // A success is prepared for the upgrade call, so going on in spite of the zero handle would
    // show as further calls and another result.
    library.UpgradeResults = {0};

    EXPECT_EQ(Upgrade(), QB_ErrorCode::QB_ERROR_OPEN_DEVICE);
    EXPECT_THAT(library.CallNames(), ElementsAre("QB_registerGipOperations", "QB_openDevice"));
    EXPECT_THAT(log.Messages(LogEventLevel::Error), ElementsAre("QB_openDevice returns 0"));
}

TEST_F(FirmwareHostTest, APackageIsLoadedWithTheProductLinesIdsAndTheLayoutOfItsUpdateType) {
    struct Case {
        UpdateType type;
        std::uint64_t dualUboot;
        const char* logged;
    };
    // The zero byte in the middle would cut the package short if it were handled as text, so
    // comparing the loaded bytes also checks that the length is passed on.
    const std::vector<std::uint8_t> package{0x55, 0x46, 0x57, 0x00, 0xFF, 0x10};
    for (const Case c : {Case{UpdateType::TripleUBoot, 1, "QB_setDualUbootEnabled(1)"},
                         Case{UpdateType::SingleUBoot, 0, "QB_setDualUbootEnabled(0)"}}) {
        ScriptedQuorbel script;
        // A log for each case keeps the messages of the first run out of the exact match for the
        // second.
        CapturedLog caseLog;
        EXPECT_EQ(host.UpdateWithFirmwareData(package, c.type).Get(), QB_ErrorCode::QB_ERROR_SUCCESS);

        // The order matters here: ids, layout and package data all have to be set before the link
        // operations are registered and the usual upgrade begins.
        const auto calls = script.Calls();
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[0].name, "QB_setSdkAndToolId");
        EXPECT_EQ(calls[0].first, ProductLine::SdkId());
        EXPECT_EQ(calls[0].second, ProductLine::ToolId());
        EXPECT_EQ(calls[1].name, "QB_setDualUbootEnabled");
        EXPECT_EQ(calls[1].first, c.dualUboot);
        EXPECT_EQ(calls[2].name, "QB_loadFirmwareData");
        EXPECT_EQ(calls[2].bytes, package);
        EXPECT_EQ(calls[3].name, "QB_registerGipOperations");
        EXPECT_THAT(caseLog.Messages(LogEventLevel::Debug, "QB_setDualUbootEnabled"), ElementsAre(c.logged));
        EXPECT_THAT(caseLog.Messages(LogEventLevel::Debug, "QB_loadFirmwareData ret: "),
                    ElementsAre("QB_loadFirmwareData ret: 0"));
    }
}

TEST_F(FirmwareHostTest, AFrameGoesToTheCurrentControllerAsOneSixtyByteTypeFifteenMessage) {
    const TestController earlier{40, hostVendor, hostProduct};
    // The second call replaces the first controller, so the frames must go to the later one and
    // the earlier link must stay empty.
    FirmwareUpgrade_Gip::UpdateDevice(earlier.device);
    FirmwareUpgrade_Gip::UpdateDevice(controller.device);
    const auto first = LinkFrame(0x20);
    const auto second = LinkFrame(0xC0);
    std::vector<int> answers;
    // The hook captures local variables by reference. That works because Upgrade() waits for the
    // end before they go out of scope.
    library.DuringUpgrade = [&] {
        answers.push_back(library.Write(first));
        answers.push_back(library.Write(second));
    };

    Upgrade();

    EXPECT_THAT(answers, ElementsAre(0, 0));
    const auto sent = controller.link->Sent();
    ASSERT_EQ(sent.size(), 2u);
    // A frame of 56 bytes leaves as a message of 60, and each write makes exactly one message, in
    // the order written.
    EXPECT_EQ(sent[0].bytes, ToControllerMessage(first));
    EXPECT_EQ(sent[1].bytes, ToControllerMessage(second));
    EXPECT_EQ(sent[0].type, FirmwareUpgrade_Gip::MessageType);
    EXPECT_EQ(sent[0].bytes.size(), 60u);
    EXPECT_THAT(earlier.link->Sent(), IsEmpty());
}

TEST_F(FirmwareHostTest, AWriteOfAnotherLengthOrWithoutBytesIsRefusedAndNothingIsSent) {
    FirmwareUpgrade_Gip::UpdateDevice(controller.device);
    // 64 bytes, so each length tried below stays inside the buffer and the refusal depends on the
    // length alone.
    const std::vector<std::uint8_t> bytes(64, 0xAB);
    struct Case {
        const std::uint8_t* frame;
        std::uint32_t length;
    };
    // 55 and 57 lie on either side of the accepted 56, and 60 is the length of the finished
    // message, not of a frame. The null pointer with length 56 shows that the right length alone
    // is not enough.
    const std::vector<Case> cases{{bytes.data(), 55}, {bytes.data(), 57}, {bytes.data(), 60},
                                  {bytes.data(), 0},  {nullptr, 56},      {nullptr, 0}};
    std::vector<int> answers;
    library.DuringUpgrade = [&] {
        for (const auto& c : cases) answers.push_back(library.Write(c.frame, c.length));
    };

    Upgrade();

    EXPECT_THAT(answers, ElementsAreArray(std::vector<int>(cases.size(), -1)));
    EXPECT_THAT(controller.link->Sent(), IsEmpty());
    // Each refusal logs an error of its own, and the first one must mention the length that was
    // given.
    const auto errors = log.Messages(LogEventLevel::Error, "writeGipDevice: ");
    ASSERT_EQ(errors.size(), cases.size());
    EXPECT_THAT(errors[0], HasSubstr("55"));
}

// The link's controller cannot be unset within a process once an update has set one: the
// case runs in a fresh copy of the test program.
TEST_F(FirmwareHostTest, AWriteWithoutAControllerIsRefusedWithAWarning) {
    // In this style the child process starts the test program anew and runs just this test. A
    // plain fork would inherit the controller set by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells the outcomes apart: 2 if a controller was already set, 1 if the answer
    // or the warning was wrong, 0 if both were right.
    EXPECT_EXIT(
        {
            if (FirmwareUpgrade_Gip::Device()) std::exit(2);
            int answer = 0;
            library.DuringUpgrade = [&] { answer = library.Write(LinkFrame(1)); };
            Upgrade();
            const bool warned =
                log.Messages(LogEventLevel::Warning) == std::vector<std::string>{"writeGipDevice device is null!"};
            std::exit(answer == -1 && warned ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FirmwareHostTest, OnlyASixtyByteF1MessageFromTheCurrentControllerReachesTheLibraryBehindFourZeroBytes) {
    const TestController other{42, hostVendor, hostProduct};
    FirmwareUpgrade_Gip::UpdateDevice(other.device);
    FirmwareUpgrade_Gip::UpdateDevice(controller.device);
    // The bytes count up from 0x30, so a shifted, missing or repeated byte would show in the
    // comparison. The first byte is then replaced by the marker under test.
    auto message = [](std::size_t length, std::uint8_t first) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(0x30 + i);
        bytes[0] = first;
        return bytes;
    };
    struct Case {
        const char* name;
        const TestController* from;
        // The controller whose event is raised, which can differ from the sender named in it. This
        // separates two rules: a foreign sender is ignored on the current controller, and the
        // controller that was replaced is no longer listened to.
        const TestController* raisedOn;
        std::vector<std::uint8_t> bytes;
        bool handed;
    };
    const std::vector<Case> cases{
        {"60-byte F1 from the controller", &controller, &controller, message(60, 0xF1), true},
        {"59 bytes", &controller, &controller, message(59, 0xF1), false},
        {"61 bytes", &controller, &controller, message(61, 0xF1), false},
        {"F0 first", &controller, &controller, message(60, 0xF0), false},
        {"F2 first", &controller, &controller, message(60, 0xF2), false},
        {"another controller's", &other, &controller, message(60, 0xF1), false},
        {"on the controller the link left", &other, &other, message(60, 0xF1), false},
    };
    for (const auto& c : cases) {
        // A new script for each case, so a message handed over earlier cannot be counted again.
        ScriptedQuorbel script;
        c.raisedOn->device->MessageBReceived.Raise(c.from->device, c.bytes);
        const auto handed = script.CallsOf("QB_handleGipData");
        if (!c.handed) {
            EXPECT_THAT(handed, IsEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(handed.size(), 1u) << c.name;
        // Four zero bytes and the 60 of the message, 64 in all, with the F1 byte kept.
        std::vector<std::uint8_t> expected(4, 0x00);
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(handed[0].bytes, expected) << c.name;
    }
}

TEST_F(FirmwareHostTest, TheSecondStaleHandleFailureInARowReportsTheControllerRemoved) {
    struct Case {
        const char* name;
        std::vector<Outcome> outcomes;
        std::vector<int> answers;
        std::size_t removals;
    };
    // The run of failures is not restarted by a report: the second and the third stale handle each
    // report a removal, so three in a row give two. A successful send starts the count again, and
    // a controller that is not connected does not add to it.
    const std::vector<Case> cases{
        {"one stale handle", {Outcome::InvalidHandle}, {-1}, 0},
        {"two in a row", {Outcome::InvalidHandle, Outcome::InvalidHandle}, {-1, -1}, 1},
        {"three in a row", {Outcome::InvalidHandle, Outcome::InvalidHandle, Outcome::InvalidHandle}, {-1, -1, -1}, 2},
        {"a success between", {Outcome::InvalidHandle, Outcome::Sent, Outcome::InvalidHandle}, {-1, 0, -1}, 0},
        {"another failure", {Outcome::NotConnected, Outcome::NotConnected}, {-1, -1}, 0},
    };
    FirmwareUpgrade_Gip::UpdateDevice(controller.device);
    // The recorded removals pile up over all cases, so each case looks at those added since the
    // one before.
    std::size_t removedBefore = 0;
    for (const auto& c : cases) {
        CapturedLog caseLog;
        // Ends the run of the previous case; otherwise its last stale handle would count towards
        // this one.
        FirmwareUpgrade_Gip::ResetSendFailures();
        controller.link->Script(c.outcomes);
        std::vector<int> answers;
        library.DuringUpgrade = [&] {
            for (std::size_t i = 0; i < c.outcomes.size(); ++i) answers.push_back(library.Write(LinkFrame(1)));
        };

        Upgrade();

        EXPECT_EQ(answers, c.answers) << c.name;
        EXPECT_EQ(Removed().size() - removedBefore, c.removals) << c.name;
        for (std::size_t i = removedBefore; i < Removed().size(); ++i) EXPECT_EQ(Removed()[i], 41u) << c.name;
        removedBefore = Removed().size();
        const auto failures = caseLog.Messages(LogEventLevel::Error, "writeGipDevice: ");
        // One error is logged for each write answered with -1, whether or not it led to a removal.
        EXPECT_EQ(failures.size(), static_cast<std::size_t>(std::count(c.answers.begin(), c.answers.end(), -1)))
            << c.name;
        for (const auto& failure : failures) {
            // Looking at the first outcome is enough, because the failures within a case are all
            // of one kind. The codes are the Windows results for a device that is not connected
            // and for an invalid handle.
            EXPECT_THAT(failure, HasSubstr(c.outcomes[0] == Outcome::NotConnected ? "0x8007048F" : "0x80070006"));
        }
    }
}

TEST_F(FirmwareHostTest, EachProgressReportIsLoggedAsValidBoundedTextWithItsControlCharactersEscaped) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // Each byte that is not valid UTF-8 becomes one replacement character, EF BF BD, so FF FE
    // gives two. A control character becomes visible text of four characters, a line feed for
    // instance \x0A, which keeps a report on one log line. Valid text beyond ASCII stays as it is,
    // and 600 characters are cut to MaxProgressText.
    const std::vector<Case> cases{
        {"正在擦除", "正在擦除"},
        {"bad \xFF\xFE byte", "bad \xEF\xBF\xBD\xEF\xBF\xBD byte"},
        {"line\nnext\tand\x01\x7F", "line\\x0Anext\\x09and\\x01\\x7F"},
        {std::string(600, 'x'), std::string(FirmwareUpgrade_Gip::MaxProgressText, 'x')},
    };
    std::vector<std::string> raised;
    host.OnProgressChange.Add([&](std::int32_t, std::int32_t, const std::string& text) { raised.push_back(text); });
    library.DuringUpgrade = [&] {
        int percent = 0;
        // The percentage grows by 25 with each report, from 25 to 100, and the loop below counts
        // the same way, so a swapped or lost report would show.
        for (const auto& c : cases) library.Report(-2, percent += 25, c.text.c_str());
    };

    Upgrade();

    std::vector<std::string> expected;
    std::vector<std::string> shown;
    int percent = 0;
    for (const auto& c : cases) {
        expected.push_back("OnProgressChange -2, " + std::to_string(percent += 25) + "% - " + c.shown);
        shown.push_back(c.shown);
    }
    EXPECT_EQ(log.Messages(LogEventLevel::Information, "OnProgressChange "), expected);
    // Subscribers get the same cleaned text as the log, not the bytes the library passed in.
    EXPECT_EQ(raised, shown);
}

}  // namespace
