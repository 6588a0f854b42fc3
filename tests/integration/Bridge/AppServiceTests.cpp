/*
 * Drives the application hub over the bridge fixture and checks what reaches the page, the log and
 * the device services. MakeHub hands the hub factories that return the fixture's settings and
 * bridge and two recording device services, so a test can count Init calls while the hub's page
 * traffic lands in page_. Focus changes run on the UI thread and are drained before anything is
 * compared. Where a delay or a periodic check matters, a ManualTimeScope is put in place before
 * the hub is made and the test moves time on itself.
 */
#include "BridgeTest.h"

#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Models/WebMessage.h"
#include "Core/Services/AppService.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/UnobservedFailures.h"

#include <gmock/gmock.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Dravin::Testing {
namespace {

using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Architecture::Logger::LogEventLevel;
using Entry = CapturedLog::Entry;
using Platform::AppModel::CoreWindowActivationMode;
using Services::AppService;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Replaces Init without calling the base, so a test that initialises the hub sees the call counted
// and no real device work from it.
class RecordingDeviceService final : public Services::DeviceService {
public:
    explicit RecordingDeviceService(bool fail) : DeviceService(IdleDevicePorts::Instance()), fail_(fail) {}
    void Init() override {
        // Counted before the throw, so a failed start shows up in the count as well.
        ++inits;
        if (fail_) throw std::runtime_error("accessory component missing");
    }
    std::atomic<int> inits{0};

private:
    bool fail_;
};

class RecordingXInputService final : public Services::XInputDeviceService {
public:
    RecordingXInputService() : XInputDeviceService(IdleDevicePorts::Instance()) {}
    void Init() override {
        // The thread is stored before the count rises, because the test waits for the count and
        // then reads the thread. The other way round it could see a count of 1 and still the empty
        // id.
        thread = std::this_thread::get_id();
        ++inits;
    }
    std::atomic<int> inits{0};
    std::atomic<std::thread::id> thread{};
};

class FakeHostPage final : public Services::IHostPage {
public:
    explicit FakeHostPage(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher)
        : dispatcher_(std::move(dispatcher)) {}
    std::shared_ptr<Platform::AppModel::CoreDispatcher> Dispatcher() const override { return dispatcher_; }
    CoreWindowActivationMode ActivationMode() const override { return mode.load(); }
    // Atomic because the test's thread changes the mode while the hub, bound on the UI thread,
    // reads it through ActivationMode.
    std::atomic<CoreWindowActivationMode> mode{CoreWindowActivationMode::ActivatedInForeground};

private:
    std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher_;
};

// The hub over the fixture's bridge, with recording device services.
class AppServiceTest : public BridgeTest {
protected:
    // The doubles are made before Create runs the factories, and a second call would replace them.
    // The factories capture the fixture, so the hub must not outlive it.
    std::shared_ptr<AppService> MakeHub(bool deviceInitFails = false) {
        devices_ = std::make_shared<RecordingDeviceService>(deviceInitFails);
        xinput_ = std::make_shared<RecordingXInputService>();
        return AppService::Create({
            .settingServices = [this] { return settings_; },
            .deviceService = [this](auto&) { return devices_; },
            .messageService = [this](auto, auto) { return bridge_; },
            .xinputDeviceService = [this](auto&) { return xinput_; },
        });
    }

    // Changes the focus on the UI thread and then drains it, so that the report the change queues
    // has reached page_ before the caller looks.
    void Focus(AppService& hub, bool focused) {
        ui_.Run([&] { hub.SetFocusState(focused); });
        ui_.Drain();
    }

    void ReportXInputIssue() {
        // The notice is raised and waited for on a thread of its own, and the join makes the
        // helper return only when the subscribers are done. That is why the tests can read the
        // page straight afterwards without a drain.
        std::thread([] { EventBus::NotifyAsync(EType::XinputDetecionIssueFound, std::string()).Get(); }).join();
    }

    std::shared_ptr<RecordingDeviceService> devices_;
    std::shared_ptr<RecordingXInputService> xinput_;
};

TEST_F(AppServiceTest, BuildsItsServicesInOrderAndStartsNoDiscovery) {
    std::vector<std::string> order;
    auto hub = AppService::Create({
        .settingServices =
            [&] {
                order.push_back("settings");
                return settings_;
            },
        .deviceService =
            [&](Devices::IApplicationLink& application) {
                order.push_back("devices");
                // Real services instead of the recording doubles, so the count of zero device
                // proxies below says something about the actual constructors.
                return std::make_shared<Services::DeviceService>(application);
            },
        .messageService =
            [&](std::shared_ptr<Services::SettingServices> settings, auto) {
                order.push_back("bridge");
                // The bridge factory must be given the very object that the settings factory
                // returned, which also fixes settings as built before the bridge.
                EXPECT_EQ(settings, settings_);
                return bridge_;
            },
        .xinputDeviceService =
            [&](Devices::IApplicationLink& application) {
                order.push_back("xinput");
                return std::make_shared<Services::XInputDeviceService>(application);
            },
    });
    EXPECT_THAT(order, ElementsAre("settings", "devices", "bridge", "xinput"));
    EXPECT_EQ(hub->MessageService(), bridge_);
    EXPECT_FALSE(hub->AppFocused());
    EXPECT_EQ(hub->DeviceService()->DeviceProxies().Count(), 0u);
    EXPECT_THAT(page_.Calls(), IsEmpty());
}

TEST_F(AppServiceTest, ADetectionNoticeWhileDeactivatedWaitsForTheNextActivation) {
    auto hub = MakeHub();
    // The hub starts out unfocused, yet setting false once more is still told to the page and
    // logged.
    Focus(*hub, false);
    ReportXInputIssue();
    // Two notices while deactivated must come out as a single prompt on the next activation, so
    // the hub remembers that there was one, not how many.
    ReportXInputIssue();
    EXPECT_THAT(page_.Script(), ElementsAre("dispatch(setFocusStatus,false)"));

    page_.Clear();
    Focus(*hub, true);
    EXPECT_THAT(page_.Script(),
                ElementsAre("dispatch(setFocusStatus,true)", R"(sendFromBackend(promptMsg,"ResumingTips"))"));

    page_.Clear();
    // Activating again without a new notice shows that the waiting prompt was used up by the first
    // activation.
    Focus(*hub, true);
    EXPECT_THAT(page_.Script(), ElementsAre("dispatch(setFocusStatus,true)"));

    page_.Clear();
    ReportXInputIssue();  // while active: at once
    EXPECT_THAT(page_.Script(), ElementsAre(R"(sendFromBackend(promptMsg,"ResumingTips"))"));

    EXPECT_THAT(Log(), ElementsAre(Entry{LogEventLevel::Information, "App Deactivated..."},
                                   Entry{LogEventLevel::Information, "App Activated!"},
                                   Entry{LogEventLevel::Information, "App Activated!"}));
}

TEST_F(AppServiceTest, InitTellsTheFocusStateAndStartsTheXInputWatchHalfASecondLaterOffTheUiThread) {
    ManualTimeScope time;
    auto hub = MakeHub();
    ui_.Run([&] { hub->Init(); });
    ui_.Drain();
    EXPECT_EQ(devices_->inits.load(), 1);
    EXPECT_THAT(page_.Script(), ElementsAre("dispatch(setFocusStatus,false)"));

    // The delay may be registered a little after Init returns. Advancing before it is pending
    // would start the half second late, and the 499 + 1 milliseconds below would no longer meet
    // its end.
    ASSERT_TRUE(UiThread::WaitUntil([&] { return time.Timers().Pending() == 1; }));
    time.Timers().Advance(std::chrono::milliseconds(499));
    // At 499 ms the watch must still be off; the one millisecond that follows completes the 500.
    EXPECT_EQ(xinput_->inits.load(), 0);
    time.Timers().Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(UiThread::WaitUntil([&] { return xinput_->inits.load() == 1; }));
    EXPECT_NE(xinput_->thread.load(), std::thread::id{});
    // The comparison itself runs on the UI thread, so this_thread there is the UI thread's id and
    // a match would mean that Init had run on it.
    EXPECT_FALSE(ui_.Run([&] { return xinput_->thread.load() == std::this_thread::get_id(); }));
}

TEST_F(AppServiceTest, ADeviceServiceFailureReachesInitsCallerAndStartsNothingElse) {
    UnobservedFailures unobserved;
    ManualTimeScope time;
    auto hub = MakeHub(true);
    // The failure travels out of Init through Run to this thread. Since the caller has it, the
    // checks below expect neither a focus report, a pending timer nor an unobserved failure.
    EXPECT_THROW(ui_.Run([&] { hub->Init(); }), std::runtime_error);
    ui_.Drain();
    EXPECT_THAT(page_.Calls(), IsEmpty());
    EXPECT_EQ(time.Timers().Pending(), 0u);
    EXPECT_THAT(unobserved.Messages(), IsEmpty());
}

TEST_F(AppServiceTest, AFailingFocusReportGoesToTheUnhandledFailureHandlerOrElseToTheUnobservedOne) {
    UnobservedFailures unobserved;
    auto hub = MakeHub();
    // The subscriber throws while it is being called, before it has returned any task, so the
    // hub's report fails at its own notification.
    const auto failing = EventBus::SubscribeNotification<Models::WebMessage>(
        EType::Dispatch,
        [](const Models::WebMessage&) -> Architecture::Async::Task<> { throw std::runtime_error("page gone"); });

    Focus(*hub, true);
    // The focus state is kept although telling the page about it failed.
    EXPECT_TRUE(hub->AppFocused());
    ASSERT_TRUE(UiThread::WaitUntil([&] { return !unobserved.Messages().empty(); }));
    EXPECT_EQ(unobserved.Messages()[0], "page gone");

    // The handler may be called on another thread than the one that polls the list, so both sides
    // take the lock.
    std::mutex mutex;
    std::vector<std::string> unhandled;
    AppService::SetUnhandledFailureHandler([&](std::exception_ptr failure) {
        std::lock_guard lock(mutex);
        unhandled.push_back(Architecture::Logger::ExceptionText::Message(failure));
    });
    Focus(*hub, false);
    // The result is kept instead of asserted here, because a failed ASSERT returns at once and
    // would leave behind a handler that refers to this test's locals, and a subscriber that
    // throws.
    const bool reached = UiThread::WaitUntil([&] {
        std::lock_guard lock(mutex);
        return !unhandled.empty();
    });
    AppService::SetUnhandledFailureHandler(nullptr);
    EventBus::UnsubscribeNotification(EType::Dispatch, failing);
    ASSERT_TRUE(reached);
    EXPECT_EQ(unhandled[0], "page gone");
    EXPECT_EQ(unobserved.Messages().size(), 1u) << "a handled failure is not also unobserved";
}

TEST_F(AppServiceTest, TheActivationWatchLogsTheModeOnceAndThenOnlyItsChanges) {
    ManualTimeScope time;
    auto hub = MakeHub();
    auto page = std::make_shared<FakeHostPage>(ui_.Dispatcher());
    ui_.Run([&] { hub->BindWindow(page); });
    EXPECT_EQ(hub->Entrance(), page);

    // One round of the watch: the timer comes due, then the drain lets the UI thread do what it
    // queued.
    auto second = [&] {
        time.Timers().Advance(std::chrono::seconds(1));
        ui_.Drain();
    };
    second();
    page->mode = CoreWindowActivationMode::Deactivated;
    second();
    // Four rounds give three lines: the first mode, two changes, and nothing for this round, in
    // which the mode stayed Deactivated.
    second();
    page->mode = CoreWindowActivationMode::ActivatedNotForeground;
    second();

    EXPECT_THAT(Log(),
                ElementsAre(Entry{LogEventLevel::Information, "App activation mode: ActivatedInForeground"},
                            Entry{LogEventLevel::Information, "App activation mode changed: Deactivated"},
                            Entry{LogEventLevel::Information, "App activation mode changed: ActivatedNotForeground"}));
    EXPECT_FALSE(hub->AppFocused()) << "the watch only logs";
}

}  // namespace
}  // namespace Dravin::Testing
