/*
 * Runs the real hub and host page in one process on a manual clock and gives each test simulated
 * controllers to plug in. The process part is built once, by the first test: the page navigates,
 * is greeted, and the delayed start that follows is waited for. After that a test acts through
 * Plug, Deliver or Request, moves time with the Advance methods, and reads back page calls, log
 * lines and received bytes. Advancing fires timers and then drains the UI thread, which is what
 * carries page calls to the recording browser. Since the hub, page and clock are shared, the
 * fixture's constructor and destructor clear what one test would leave to the next.
 */
#include "DiscoveryRig.h"

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Profile/CommandQueue.h"
#include "Platform/Accessory/D4XDeviceBus.h"
#include "Platform/GamingInput/RawGameController.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/FactoryImages.h"
#include "Views/Entrance.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/PageGreeting.h"
#include "fixtures/RecordingBrowser.h"
#include "fixtures/TempFolder.h"
#include "fixtures/UiThread.h"

#include <filesystem>
#include <stdexcept>

namespace Dravin::Testing {

namespace {

using Architecture::Event::EType;
using Architecture::Event::EventBus;

// The hub keeps its settings in the local folder: a temporary one, set before main.
const LocalDataFolder discoveryLocalFolder;

// What the program holds for its whole run: the clock every timer and the simulated
// controllers run on, the UI thread, the host page over its recording browser.
struct DiscoveryProcess {
    // Members are built from top to bottom, so the manual clock is in place before the UI thread
    // and everything later that makes timers.
    ManualTimeScope time;
    UiThread ui;
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    std::shared_ptr<Views::Entrance> page;
};

// Null until StartProcess has run; the fixture's methods use it unchecked, so none of them may be
// called during start-up, which works on its own local pointer.
DiscoveryProcess* discoveryProcess = nullptr;

DiscoveryProcess& startDiscoveryProcess() {
    // Not deleted anywhere, so the clock, UI thread and page are still there while static objects
    // are destroyed at exit.
    auto* process = new DiscoveryProcess();
    Views::Entrance::Options options;
    options.WebView = process->browser;
    options.WebFolder = "/opt/dravin/Web";
    options.VirtualHostName = "dravin.localhost";
    options.RemoteWebUiAddress = "https://ui.dravin.example/app/";
    // Null hub: the page binds to the process's hub, which makes its services and with them
    // the command queue, on the clock above.
    process->page = process->ui.Run([&] { return Views::Entrance::Create(process->ui.Dispatcher(), options); });
    // The browser core may not exist at first, so a missing core counts as "not yet". Core and
    // calls are read on the UI thread, and the wait ends once the latest call is a navigation.
    const bool navigated = UiThread::WaitUntil([&] {
        return process->ui.Run([&] {
            const auto core = process->browser->Core();
            if (!core) return false;
            const auto calls = core->Calls();
            return !calls.empty() && calls.back().starts_with("Navigate ");
        });
    });
    if (!navigated) throw std::runtime_error("the host page did not navigate");
    // The page's first greeting starts discovery.
    const std::string greeting = GreetingMessage();
    // Get is called on this thread, outside Run, which leaves the UI thread free for handlers that
    // need it; waiting inside Run could block them for good.
    process->ui.Run([&] { return EventBus::NotifyAsync(EType::WebMessageReceived, greeting); }).Get();
    // The delayed start that follows the first greeting. Its wait is begun on a pool thread,
    // which a busy machine may hold up past the first second: the clock moves on until the
    // XInput watch, which the delayed start begins, listens.
    const bool xinputStarted = UiThread::WaitUntil([&] {
        process->time.Timers().Advance(std::chrono::seconds(1));
        return Platform::GamingInput::RawGameController::RawGameControllerAdded().HasHandlers();
    });
    if (!xinputStarted) throw std::runtime_error("the delayed start after the first greeting never ran");
    process->ui.Drain();
    // Tests start from a focused window; the fixture's destructor sets the same state again for
    // the next one.
    Services::AppService::Instance().AppFocused(true);
    return *process;
}

PageCall parsePageCall(const std::string& script) {
    constexpr std::string_view prefix = "window.vueApp.";
    // Any other script is an error rather than skipped, so an unexpected script makes the reading
    // test fail instead of going unseen.
    if (!script.starts_with(prefix) || !script.ends_with(')')) {
        throw std::invalid_argument("not a page call: " + script);
    }
    // The first parenthesis ends the name and the last character closes the call, so parentheses
    // inside arguments do no harm: window.vueApp.f("a(b)",1) gives function f and the arguments
    // ["a(b)",1]. A call without arguments becomes an empty array.
    const auto open = script.find('(');
    PageCall call;
    call.function = script.substr(prefix.size(), open - prefix.size());
    call.args = nlohmann::ordered_json::parse("[" + script.substr(open + 1, script.size() - open - 2) + "]");
    return call;
}

}  // namespace

bool DiscoveryTest::StartProcess() {
    // A function static is initialized once, so later tests reuse the same process. If start-up
    // throws, the language leaves it uninitialized and the next test tries again.
    static DiscoveryProcess& process = startDiscoveryProcess();
    discoveryProcess = &process;
    return true;
}

DiscoveryTest::DiscoveryTest() {
    // The log is made uninstalled and takes over only here, once all members exist. Clearing the
    // calls then drops those of the start-up, so Calls begins empty for the test.
    log_.Install();
    ClearCalls();
}

DiscoveryTest::~DiscoveryTest() {
    for (const auto& controller : plugged_) {
        // A controller the test has already unplugged stays in the list but has no device, and is
        // passed over.
        if (controller->Device()) simulator_.Unplug(controller);
    }
    // Gives the removals time to be handled before the proxies are counted; a count taken at once
    // could still include them.
    Advance(std::chrono::milliseconds(10));
    EXPECT_EQ(Proxies().Count(), 0u) << "a proxy outlived its controller";
    std::string unexpected;
    for (const auto& message : failures_.Messages()) unexpected += "\n  " + message;
    // Compares with the number the test announced, so both an unexpected failure and an announced
    // one that did not happen are reported, with the messages listed.
    EXPECT_EQ(failures_.Messages().size(), expectedFailures_) << "unobserved failures:" << unexpected;
    Hub().AppFocused(true);
    ClearCalls();
    Architecture::Logger::Log::CloseAndFlush();
}

DiscoveryTest::Controller DiscoveryTest::Plug(std::string_view model) {
    auto controller = Unplugged(model);
    PlugIn(controller);
    return controller;
}

DiscoveryTest::Controller DiscoveryTest::Unplugged(std::string_view model) {
    // The controller is not in plugged_ yet; PlugIn adds it, and only from then on does the
    // destructor look after it.
    return simulator_.AddController(Simulator::Controllers::FindControllerModel(model));
}

void DiscoveryTest::PlugIn(const Controller& controller) {
    simulator_.Plug(controller);
    plugged_.push_back(controller);
    Advance(std::chrono::milliseconds(1));
}

void DiscoveryTest::AdvanceUntilLoaded(const Controller& controller) {
    // Needs a controller that is already plugged in, since the id comes from its device.
    const auto id = controller->Device()->InstanceId();
    for (auto waited = std::chrono::milliseconds(0); waited < std::chrono::seconds(10);
         waited += std::chrono::milliseconds(4)) {
        const auto proxy = Proxies().Find(id);
        // The proxy may not exist in the first rounds, so it is looked up again each time. The
        // check comes before the step, so a controller that is already loaded costs no time;
        // otherwise up to 2500 steps of 4 ms make the ten seconds.
        if (proxy && !proxy->GetDeviceState().isLoading) return;
        Advance(std::chrono::milliseconds(4));
    }
    ADD_FAILURE() << "controller " << id << " was not loaded after ten seconds";
}

DiscoveryTest::Controller DiscoveryTest::PlugLoaded(std::string_view model) {
    auto controller = Plug(model);
    AdvanceUntilLoaded(controller);
    return controller;
}

DiscoveryTest::Controller DiscoveryTest::PlugShippedLoaded(
    std::string_view model, const std::function<void(Simulator::Controllers::ControllerState&)>& prepare) {
    // Loaded once and shared by all tests. The four parent steps lead from this source file
    // through Devices, integration and tests to the root that holds Simulator, so moving this file
    // to another depth means changing them.
    static const auto images = Simulator::Controllers::FactoryImages::Load(
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Simulator" /
        "FactoryImages");
    auto controller = Unplugged(model);
    controller->Update([&](Simulator::Controllers::ControllerState& state) {
        // The images go in first so that prepare can override parts of them, and both happen
        // before PlugIn so that the start-up reads see the result.
        images.Apply(controller->Model(), state.Memory);
        if (prepare) prepare(state);
    });
    PlugIn(controller);
    AdvanceUntilLoaded(controller);
    return controller;
}

void DiscoveryTest::ReportArrival(std::shared_ptr<Platform::Accessory::D4XDevice> device) {
    Platform::Accessory::D4XDeviceBus::Instance().ReportArrival(std::move(device));
    Advance(std::chrono::milliseconds(1));
}

void DiscoveryTest::Unplug(const Controller& controller) {
    simulator_.Unplug(controller);
    Advance(std::chrono::milliseconds(1));
}

void UiHold::Release() {
    // Setting a promise twice throws, and the destructor calls Release as well, so an early
    // release by the test must make the second call do nothing.
    if (released_) return;
    released_ = true;
    release_.set_value();
}

void DiscoveryTest::AdvanceClock(std::chrono::nanoseconds span) { discoveryProcess->time.Timers().Advance(span); }

std::unique_ptr<UiHold> DiscoveryTest::HoldUiThread() {
    auto hold = std::make_unique<UiHold>();
    // Two promises meet here: this one tells that the UI thread has begun the task, release_ tells
    // it to end. It is shared with the task because the waiter can wake and return while set_value
    // is still finishing on the UI thread.
    auto held = std::make_shared<std::promise<void>>();
    auto heldUntil = held->get_future();
    // share() turns the move-only future into one that can be copied along with the task. While it
    // waits, Advance would have to drain a blocked thread, so a test moves time with AdvanceClock
    // until Release.
    discoveryProcess->ui.Dispatcher()->Post([held, released = hold->release_.get_future().share()] {
        held->set_value();
        released.wait();
    });
    heldUntil.wait();
    return hold;
}

void DiscoveryTest::Advance(std::chrono::nanoseconds span) {
    AdvanceClock(span);
    // Page calls are handed to the browser on the UI thread; one hand-over may queue another.
    discoveryProcess->ui.Drain();
    discoveryProcess->ui.Drain();
}

bool DiscoveryTest::DrainUntil(const std::function<bool()>& condition) {
    return UiThread::WaitUntil([&] {
        discoveryProcess->ui.Drain();
        return condition();
    });
}

void DiscoveryTest::AdvanceByTicks(std::chrono::nanoseconds span) {
    constexpr std::chrono::nanoseconds tick = Profile::CommandQueue::TickInterval;
    // Whole ticks run while more than one remains and the rest follows below, so the steps add up
    // to the span: two and a half ticks run as one, one and a half. A span of zero still makes one
    // Advance, which drains the UI thread.
    for (; span > tick; span -= tick) Advance(tick);
    Advance(span);
}

void DiscoveryTest::Deliver(const std::string& json) {
    // The message is handled on the UI thread while this thread waits for its end; the drain after
    // it lets page calls made by the handler reach the browser before the test looks.
    discoveryProcess->ui.Run([json] { return EventBus::NotifyAsync(EType::WebMessageReceived, json); }).Get();
    discoveryProcess->ui.Drain();
}

void DiscoveryTest::Request(const std::string& requestType, std::uint32_t instanceId,
                            const nlohmann::ordered_json& payload) {
    // Builds an envelope within an envelope:
    // {"action":"commonReq","payload":{"requestType":"switchProfile","deviceId":"7","payload":{"profileIndex":"2"}}}
    // for instance 7. The id travels as a string, and a payload left out is sent as null.
    nlohmann::ordered_json request;
    request["requestType"] = requestType;
    request["deviceId"] = std::to_string(instanceId);
    request["payload"] = payload;
    nlohmann::ordered_json message;
    message["action"] = "commonReq";
    message["payload"] = request;
    Deliver(message.dump());
}

std::vector<PageCall> DiscoveryTest::Calls() const {
    std::vector<PageCall> calls;
    // Parsed anew from all scripts recorded since the last ClearCalls, so a result is a snapshot
    // and does not grow with later calls.
    for (const auto& script : discoveryProcess->browser->Core()->Scripts()) calls.push_back(parsePageCall(script));
    return calls;
}

std::vector<PageCall> DiscoveryTest::Calls(std::string_view action) const {
    std::vector<PageCall> calls;
    for (auto& call : Calls()) {
        if (call.Action() == action) calls.push_back(std::move(call));
    }
    return calls;
}

void DiscoveryTest::ClearCalls() const { discoveryProcess->browser->Core()->ClearScripts(); }

std::vector<std::string> DiscoveryTest::LogLines(Level level) const { return log_.Messages(level); }

std::vector<std::vector<std::uint8_t>> DiscoveryTest::Received(const Controller& controller) {
    std::vector<std::vector<std::uint8_t>> received;
    for (const auto& record : controller->Received()) received.push_back(record.Bytes);
    return received;
}

std::vector<std::vector<std::uint8_t>> DiscoveryTest::Heartbeats(const Controller& controller) {
    auto received = Received(controller);
    // Removes whatever is not exactly two bytes starting with 0xF2. The size is tested first, so
    // bytes[0] is not read on an empty message.
    std::erase_if(received, [](const auto& bytes) { return bytes.size() != 2 || bytes[0] != 0xF2; });
    return received;
}

std::size_t DiscoveryTest::PendingTimers() { return discoveryProcess->time.Timers().Pending(); }

}  // namespace Dravin::Testing
