/*
 * Drives the XInput device service through simulated controllers on a manual clock and checks what
 * it logs, sends to the page, publishes as events and plays as vibration. A typical test plugs or
 * switches a controller, advances time to an exact point and compares the records collected so
 * far. Page messages and issue events reach the fixture through EventBus subscriptions made before
 * the service exists, while vibrations are read from the controller itself. The records accumulate
 * for the length of a test, so later expectations include earlier results. The closing test checks
 * the service's static lookups and conversions without a running service.
 */
#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/LogEventLevel.h"
#include "Core/Models/WebMessage.h"
#include "Core/Services/AppService.h"
#include "Core/Services/XInputDeviceService.h"
#include "Platform/AppModel/AnalyticsInfo.h"
#include "Platform/GamingInput/RawGameController.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Dravin::Architecture::Async::Task;
using Dravin::Architecture::Event::EType;
using Dravin::Architecture::Event::EventBus;
using Dravin::Architecture::Event::SubscriptionToken;
using Dravin::Architecture::Logger::LogEventLevel;
using Dravin::Platform::GamingInput::GamepadVibration;
using Dravin::Services::AppService;
using Dravin::Services::XInputDeviceService;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::FindControllerModel;
using Dravin::Simulator::Controllers::SimulatedController;
using Dravin::Simulator::Controllers::Simulator;
using Dravin::Simulator::Controllers::VibrationRecord;
using Dravin::Testing::CapturedLog;
using Dravin::Testing::ManualTimeScope;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The hub keeps its settings in the local folder: a temporary one, set before main.
const Dravin::Testing::LocalDataFolder xinputLocalFolder;

// The defaulted comparison lets ElementsAre match whole messages. The ordered JSON keeps keys in
// the order they were inserted, which the test comparing a dumped payload as text relies on.
struct PageMessage {
    std::string action;
    nlohmann::ordered_json payload;
    bool operator==(const PageMessage&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// PageMessage for failures to show the action and payload readably.
void PrintTo(const PageMessage& message, std::ostream* out) { *out << message.action << " " << message.payload.dump(); }

// The service on the manual clock, over pumped simulated controllers, with the process's hub
// (focused) passing its page messages to a recorder. The wall clock follows the manual one
// from a fixed day, shifted as a test says.
class XInputServiceTest : public ::testing::Test {
protected:
    XInputServiceTest() {
        AppService::Instance().AppFocused(true);
        // Subscribing here, before Start builds the service, means messages sent during Init are
        // recorded too. The handler captures this, so the token has to be given back before the
        // fixture's members go.
        pageToken_ = EventBus::SubscribeNotification<Dravin::Models::WebMessage>(
            EType::SendMessageToWeb, [this](const Dravin::Models::WebMessage& message) {
                page_.push_back({message.action, message.payload.ToJson()});
                return Task<>::CompletedTask();
            });
        issueToken_ =
            EventBus::SubscribeNotification<std::string>(EType::XinputDetecionIssueFound, [this](const std::string&) {
                ++issues_;
                return Task<>::CompletedTask();
            });
    }
    ~XInputServiceTest() override {
        // Its pending waits end, so nothing of it outlives the test.
        service_.reset();
        // This must come before the unsubscribing and stay in the destructor body: late
        // continuations may still call the handlers and the lambdas given to the service, which
        // reach page_, issues_, wallShift_ and updating_ through this, and those members still
        // exist here.
        Advance(5s);
        EventBus::UnsubscribeNotification(EType::SendMessageToWeb, pageToken_);
        EventBus::UnsubscribeNotification(EType::XinputDetecionIssueFound, issueToken_);
    }

    // Tests choose whether controllers are connected before or after this call, which decides if
    // the service meets them as already present or as arrivals. It may be called again in one
    // test: the new service is built first, then the fixture drops its old one, and then Init
    // runs.
    void Start() {
        service_ = std::make_shared<XInputDeviceService>(
            AppService::Instance(), Dravin::Architecture::Async::TimerService::Current(),
            [this] {
                // The base is a whole number of days after the clock's epoch, so the wall time of
                // day starts from the manual clock's reading. Changing wallShift_ moves this clock
                // at once and leaves the timers alone.
                return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000)) +
                       std::chrono::duration_cast<std::chrono::system_clock::duration>(time_.Timers().Now()) +
                       wallShift_;
            },
            [this] { return updating_; });
        service_->Init();
        // A zero advance moves no time but lets work that is already due run before the test looks
        // at results.
        Advance(0ms);
    }

    // Creates the controller without connecting it. A product id of 0 means the model keeps its
    // own, so 0 cannot be requested as an id.
    std::shared_ptr<SimulatedController> Add(const char* model, std::uint16_t productId = 0) {
        auto controller = simulator_.AddController(FindControllerModel(model));
        if (productId != 0) controller->SetProductId(productId);
        return controller;
    }
    // Connects the controller already in XInput mode, with no switch beforehand, whereas Plug
    // connects it in its normal mode.
    std::shared_ptr<SimulatedController> PlugInXInputMode(const char* model, std::uint16_t productId = 0) {
        auto controller = Add(model, productId);
        simulator_.PlugInXInputMode(controller);
        Advance(0ms);
        return controller;
    }
    std::shared_ptr<SimulatedController> Plug(const char* model, std::uint16_t productId = 0) {
        auto controller = Add(model, productId);
        simulator_.Plug(controller);
        Advance(0ms);
        return controller;
    }
    void Advance(std::chrono::nanoseconds span) { time_.Timers().Advance(span); }

    // Gives copies in order of arrival, counted from the fixture's construction. Nothing clears
    // page_, so a second prompt is expected as two entries, not one.
    std::vector<PageMessage> Page(const std::string& action) const {
        std::vector<PageMessage> found;
        for (const auto& message : page_) {
            if (message.action == action) found.push_back(message);
        }
        return found;
    }
    std::vector<std::string> Debug(std::string_view prefix) const {
        return log_.Messages(LogEventLevel::Debug, prefix);
    }

    // Declared first so that it is constructed before the other members and destroyed after them;
    // the service and simulator below work on its clock.
    ManualTimeScope time_;
    CapturedLog log_;
    Simulator simulator_{Delivery::Pump};
    std::shared_ptr<XInputDeviceService> service_;
    std::chrono::system_clock::duration wallShift_{};
    bool updating_ = false;
    int issues_ = 0;
    std::vector<PageMessage> page_;

private:
    SubscriptionToken pageToken_ = 0;
    SubscriptionToken issueToken_ = 0;
};

const PageMessage xinputOn{"XInputStateChanged", true};
const PageMessage xinputOff{"XInputStateChanged", false};
const PageMessage resumingTips{"promptMsg", "ResumingTips"};

// One signature starting at `start` in `records` from `first`: each pair on for 15 ms, then
// off for 5 ms.
void ExpectSignature(const std::vector<VibrationRecord>& records, std::size_t first, std::chrono::nanoseconds start) {
    ASSERT_GE(records.size(), first + 10) << "the signature is not complete";
    for (std::size_t pulse = 0; pulse < 5; ++pulse) {
        const auto [left, right] = XInputDeviceService::VibrationSignature[pulse];
        const auto& on = records[first + 2 * pulse];
        const auto& off = records[first + 2 * pulse + 1];
        EXPECT_EQ(on.At, start + pulse * 20ms) << "pulse " << pulse;
        EXPECT_EQ(on.Value, XInputDeviceService::GetVibrationData(left, right)) << "pulse " << pulse;
        EXPECT_EQ(off.At, start + pulse * 20ms + 15ms) << "pulse " << pulse;
        EXPECT_EQ(off.Value, GamepadVibration{}) << "pulse " << pulse;
    }
}

TEST_F(XInputServiceTest, OnTheConsoleNothingIsWatched) {
    Dravin::Platform::AppModel::AnalyticsInfo::OverrideDeviceFamily("Windows.Xbox");
    Start();
    // The override is process-wide, so it is lifted before other tests can see it. Lifting it
    // before the plug also shows that the decision made during Start holds afterwards.
    Dravin::Platform::AppModel::AnalyticsInfo::OverrideDeviceFamily(std::nullopt);
    auto controller = PlugInXInputMode("RowanPro");
    Advance(2s);
    EXPECT_FALSE(Dravin::Platform::GamingInput::RawGameController::RawGameControllerAdded().HasHandlers());
    EXPECT_THAT(page_, IsEmpty());
    EXPECT_THAT(controller->Vibrations(), IsEmpty());
}

TEST_F(XInputServiceTest, AControllerInXInputModeAtStartIsShownAndGetsTheSignatureUntilItLeaves) {
    auto controller = PlugInXInputMode("RowanPro");
    const auto started = time_.Timers().Now();
    Start();
    // Stopping 1 ms short and then stepping onto 150 ms pins the delay from both sides: a page
    // message at 149 ms would fail the first check, one at 151 ms the second.
    Advance(149ms);
    EXPECT_THAT(Page("XInputStateChanged"), IsEmpty());
    Advance(1ms);
    EXPECT_THAT(Page("XInputStateChanged"), ElementsAre(xinputOn));
    EXPECT_TRUE(service_->DetectedXInputDevice());

    // The timer's first run comes 100 ms after the page was told; a cycle is the five
    // pulses, a 500 ms pause and the next 100 ms interval.
    Advance(1460ms);
    const auto records = controller->Vibrations();
    ASSERT_EQ(records.size(), 20u);
    ExpectSignature(records, 0, started + 250ms);
    ExpectSignature(records, 10, started + 950ms);

    // Gone during the first pulse of the third signature.
    Advance(50ms);
    simulator_.Unplug(controller);
    Advance(3s);
    EXPECT_THAT(Page("XInputStateChanged"), ElementsAre(xinputOn, xinputOff));
    EXPECT_FALSE(service_->DetectedXInputDevice());
    EXPECT_EQ(controller->Vibrations().size(), 21u) << "the controller was vibrated after it left";
    EXPECT_EQ(issues_, 0);
}

TEST_F(XInputServiceTest, ControllersArrivingWhileASignaturePlaysOrPausesLeaveOneSignatureLoop) {
    Start();
    std::vector<std::shared_ptr<SimulatedController>> controllers{PlugInXInputMode("RowanPro")};
    // One arrives during the pulses of a signature, two during its pause.
    for (const auto after : {300ms, 500ms, 200ms}) {
        Advance(after);
        controllers.push_back(PlugInXInputMode("CedarPro"));
    }
    Advance(4s);

    // Each signature goes to the controller seen last; together they are one sequence.
    std::vector<std::chrono::nanoseconds> starts;
    std::vector<VibrationRecord> all;
    for (const auto& controller : controllers) {
        const auto records = controller->Vibrations();
        all.insert(all.end(), records.begin(), records.end());
    }
    // One signature may be split between controllers, so the records are merged by time before
    // checking. The stable sort keeps the order within a controller for records with equal times.
    std::ranges::stable_sort(all, {}, &VibrationRecord::At);
    const auto first = XInputDeviceService::GetVibrationData(XInputDeviceService::VibrationSignature[0].first,
                                                             XInputDeviceService::VibrationSignature[0].second);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The first pulse's value marks where a signature begins, which works as long as no later
        // pulse in the signature has the same value. Pulses from a second loop mixed in between
        // would break the ten-record pattern checked below.
        if (all[i].Value != first) continue;
        starts.push_back(all[i].At);
        ExpectSignature(all, i, all[i].At);
    }
    ASSERT_GE(starts.size(), 5u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(starts[i] - starts[i - 1]);
        // A cycle takes at least 100 ms of pulses, 500 ms of pause and a 100 ms interval, hence
        // 700 ms. The upper bound allows one more interval; a second loop in the gaps would bring
        // starts closer together than 700 ms.
        EXPECT_GE(gap, 700ms) << "signature " << i;
        EXPECT_LE(gap, 800ms) << "signature " << i;
    }
}

TEST_F(XInputServiceTest, AControllerGoneWithinTheFirst150msIsNeverShown) {
    Start();
    auto controller = PlugInXInputMode("CedarPro");
    Advance(100ms);
    simulator_.Unplug(controller);
    // Runs past the 150 ms point, where the delayed step finds no gamepad and logs the skip
    // instead of reporting true.
    Advance(1s);
    EXPECT_THAT(Debug("gamepad is null, skip"), ElementsAre("gamepad is null, skip"));
    // Its removal still clears the state the page may hold.
    EXPECT_THAT(Page("XInputStateChanged"), ElementsAre(xinputOff));
    EXPECT_THAT(controller->Vibrations(), IsEmpty());
}

TEST_F(XInputServiceTest, AListedUnsupportedControllerIsReportedAndItsRemovalArmsNoCheck) {
    Start();
    auto controller = PlugInXInputMode("Unsupported", 0x1503);
    EXPECT_THAT(log_.Messages(LogEventLevel::Information, "Unsupported XInput device detected"),
                ElementsAre("Unsupported XInput device detected: 0x3A7F/0x1503"));
    ASSERT_EQ(Page("UnsupportedDeviceDetected").size(), 1u);
    // The payload carries the ids in decimal while the log uses hexadecimal: 0x3A7F is 14975 and
    // 0x1503 is 5379.
    EXPECT_EQ(Page("UnsupportedDeviceDetected")[0].payload.dump(), R"({"deviceName":"Spruce","vid":14975,"pid":5379})");

    simulator_.Unplug(controller);
    // Far longer than the 1300 ms after which a failed switch is checked, so a check armed by the
    // removal would have left its log line by now.
    Advance(10s);
    EXPECT_THAT(Debug("Unsupported XInput device removed"),
                ElementsAre("Unsupported XInput device removed, skip XInput mode transition checks"));
    EXPECT_THAT(Debug("ShouldBeAddedXInputPid"), IsEmpty());
    EXPECT_THAT(Page("XInputStateChanged"), IsEmpty());
}

TEST_F(XInputServiceTest, ASwitchThatCompletesIsShownAndReportsNoIssue) {
    // Plugged in before Start so the service finds it already connected in its normal mode, which
    // the log line below confirms.
    auto controller = Plug("RowanPro");
    Start();
    EXPECT_THAT(Debug("Gamepad_GamepadAdded D4XDevice"),
                ElementsAre("Gamepad_GamepadAdded D4XDevice.FromGameController != null"));

    simulator_.SwitchToXInput(controller);
    Advance(3s);
    // The controller that was first at the start leaves with the switch: the page hears false
    // before it hears true.
    EXPECT_THAT(Page("XInputStateChanged"), ElementsAre(xinputOff, xinputOn));
    EXPECT_THAT(Debug("ShouldBeAddedXInputPid"), ElementsAre("ShouldBeAddedXInputPid: 0x2101"));
    const auto checks = Debug("Remove: ");
    ASSERT_EQ(checks.size(), 1u);
    // The pattern fixes the three flags and leaves the clock digits open.
    EXPECT_THAT(
        checks[0],
        ::testing::MatchesRegex(
            R"(Remove: [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\[True\], HidUpdated: [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\[True\], Added: [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\[False\],)"));
    EXPECT_EQ(issues_, 0);
    EXPECT_FALSE(controller->Vibrations().empty());
}

// Each failed switch: plugged normally, then the switch stops half-way; its check falls due
// 1300 ms after the switch began.
class XInputSwitchFailureTest : public XInputServiceTest {
protected:
    // The last arrival counts from the service's construction, so a check within the first
    // five seconds finds one.
    void StartSettled() {
        Start();
        Advance(5s);
    }
    // The controller must be unplugged on entry, so repeated calls are preceded by Unplug. The
    // second argument to SwitchToXInput stops the switch half-way. The advance lands exactly on
    // the due time, so the check has run on return and the call takes 1300 ms of manual time.
    void FailASwitch(const std::shared_ptr<SimulatedController>& controller) {
        simulator_.Plug(controller);
        Advance(0ms);
        simulator_.SwitchToXInput(controller, true);
        Advance(1300ms);
    }
};

TEST_F(XInputSwitchFailureTest, IsPublishedOnceThenRateLimitedForTenSeconds) {
    auto controller = Add("BirchPro");
    StartSettled();
    FailASwitch(controller);
    EXPECT_EQ(issues_, 1);
    EXPECT_THAT(Page("promptMsg"), ElementsAre(resumingTips));
    // The skipped notices begin with "Skip", so this prefix selects just the ones that were really
    // published.
    EXPECT_THAT(Debug("NotifyAsync"), ElementsAre("NotifyAsync XinputDetecionIssueFound"));

    // The first failure is published 6.3 s after the start: 5 s of settling plus 1.3 s. Waiting
    // 3.7 s and failing again puts the second check 5 s later, inside the limit. The same step
    // again puts the third exactly 10 s after the first, which shows that the limit has ended at
    // ten seconds, not just after.
    Advance(3700ms);
    simulator_.Unplug(controller);
    FailASwitch(controller);
    EXPECT_EQ(issues_, 1);
    const auto skipped = Debug("Skip NotifyAsync");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_THAT(
        skipped[0],
        ::testing::MatchesRegex(
            R"(Skip NotifyAsync XinputDetecionIssueFound due to rate limit \(last notify: [0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\))"));

    // Exactly ten seconds after the first publication.
    Advance(3700ms);
    simulator_.Unplug(controller);
    FailASwitch(controller);
    EXPECT_EQ(issues_, 2);
    EXPECT_THAT(Page("promptMsg"), ElementsAre(resumingTips, resumingTips));
}

TEST_F(XInputSwitchFailureTest, TheRateLimitKeepsToTheSteadyClockWhenTheWallClockJumps) {
    // Both directions are needed because each would expose a wall-clock limit differently. An hour
    // back, the third failure would seem to precede the first and be suppressed, leaving 1 issue
    // at the end. An hour forward, the second would seem over an hour late and be published,
    // giving 2 too early.
    for (const auto shift : {-std::chrono::duration_cast<std::chrono::system_clock::duration>(1h),
                             std::chrono::duration_cast<std::chrono::system_clock::duration>(1h)}) {
        SCOPED_TRACE(shift.count() < 0 ? "clock set back" : "clock set forward");
        issues_ = 0;
        auto controller = Add("Maple");
        StartSettled();
        FailASwitch(controller);
        // Moved after the first publication, so the jump falls between the two times being
        // compared. The shifts add up: the second pass starts an hour back and returns to zero.
        wallShift_ += shift;
        Advance(3700ms);
        simulator_.Unplug(controller);
        FailASwitch(controller);
        EXPECT_EQ(issues_, 1);
        Advance(3700ms);
        simulator_.Unplug(controller);
        FailASwitch(controller);
        EXPECT_EQ(issues_, 2);
        simulator_.Unplug(controller);
        // Twenty seconds carries the next pass beyond the ten-second limit of this pass's last
        // publication.
        Advance(20s);
    }
}

TEST_F(XInputSwitchFailureTest, DuringAFirmwareUpdateOnlyTheSkipIsLogged) {
    auto controller = Add("RowanPro");
    StartSettled();
    // Set after the service has settled and before the switch, so the flag is true when the check
    // falls due.
    updating_ = true;
    FailASwitch(controller);
    EXPECT_EQ(issues_, 0);
    EXPECT_THAT(Debug("Skip CheckIfXinputAdded"),
                ElementsAre("Skip CheckIfXinputAdded due to firmware update in progress"));
    EXPECT_THAT(Debug("NotifyAsync"), IsEmpty());
}

TEST_F(XInputSwitchFailureTest, AnInterfaceUpdateWithNoExpectedProductIdIsIgnored) {
    // A product id the catalogue does not know: its removal expects nothing.
    auto controller = Add("RowanPro", 0x11F0);
    StartSettled();
    FailASwitch(controller);
    // With no expected id, nothing follows the 0x prefix. The half-finished switch still updates
    // the interface, but no "Remove: " line appears, so no check was made.
    EXPECT_THAT(Debug("ShouldBeAddedXInputPid"), ElementsAre("ShouldBeAddedXInputPid: 0x"));
    EXPECT_THAT(Debug("Remove: "), IsEmpty());
    EXPECT_EQ(issues_, 0);
}

TEST_F(XInputServiceTest, AWatcherThatCannotStartIsLoggedAndControllersStillCount) {
    // Has to precede Start, because the watcher is started during the service's initialisation.
    simulator_.SetWatcherFails(true);
    Start();
    const auto errors = log_.Messages(LogEventLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("InitializeDeviceWatcher error: "));
    PlugInXInputMode("BirchProAir");
    // Past the 150 ms detection delay, so an arrival is shown even though the watcher failed.
    Advance(200ms);
    EXPECT_THAT(Page("XInputStateChanged"), ElementsAre(xinputOn));
}

TEST(XInputCatalogue, ProductIdsInXInputModeComeFromTheFirstMatchingMode) {
    struct Case {
        std::optional<std::int32_t> productId;
        std::optional<std::int32_t> xinputPid;
    };
    // The result has to be looked up, not computed: 0x1101 gives 0x2101, a difference of 0x1000,
    // yet 0x1104 gives 0x2102. A missing id and an id outside the catalogue both give no result.
    const Case cases[] = {
        {std::nullopt, std::nullopt}, {0x1101, 0x2101}, {0x1104, 0x2102}, {0x1602, 0x2602}, {0x1901, 0x2901},
        {0x11F0, std::nullopt},
    };
    for (const auto& c : cases) {
        // The fallback of -1 serves the failure text alone, so the case without an id can be told
        // apart.
        EXPECT_EQ(XInputDeviceService::GetXInputPid(c.productId), c.xinputPid) << c.productId.value_or(-1);
    }
    // A device counts as configured by its normal id as well as by its XInput id, but the vendor
    // must match too: 0x2101 under another vendor is refused, and so is a null device.
    EXPECT_TRUE(XInputDeviceService::IsAConfiguredDevice(0x3A7F, 0x1101));
    EXPECT_TRUE(XInputDeviceService::IsAConfiguredDevice(0x3A7F, 0x2101));
    EXPECT_FALSE(XInputDeviceService::IsAConfiguredDevice(0x045E, 0x2101));
    EXPECT_FALSE(XInputDeviceService::IsAConfiguredDevice(nullptr));
    // Each byte is scaled by 255, so 255 gives 1.0 and 51 gives 51 / 255 = 0.2. The last two
    // values stay 0.
    EXPECT_EQ(XInputDeviceService::GetVibrationData(255, 51), (GamepadVibration{1.0, 0.2, 0, 0}));
    // The filter is compared character for character, with the vendor id in decimal: 14975 is
    // 0x3A7F.
    EXPECT_EQ(
        XInputDeviceService::HidWatcherFilter(),
        R"(System.Devices.InterfaceClassGuid:="{4D1E55B2-F16F-11CF-88CB-001111000030}" AND System.DeviceInterface.Hid.VendorId:=14975)");
}

}  // namespace
