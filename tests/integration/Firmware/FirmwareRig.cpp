/*
 * Runs firmware updates end to end against one simulator, UI thread, host page and log, which are
 * made on first use and shared by the fixture's tests. A request travels as JSON over the event
 * bus to the bridge, and what the page was told is read back from the scripts its recording
 * browser kept. Because that state outlives a test, the constructor marks where the test's log
 * begins, restores the packages and clears old calls, while the destructor waits for the update to
 * end and the controllers to go. Work finishes on other threads, so results are polled for in real
 * time.
 */
#include "FirmwareRig.h"

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/LogLineFormatter.h"
#include "Core/Services/FirmwareUpdateService.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/FactoryImages.h"
#include "Simulator/Controllers/Simulator.h"
#include "Views/Entrance.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/PageGreeting.h"
#include "fixtures/RecordingBrowser.h"
#include "fixtures/TempFolder.h"
#include "fixtures/UiThread.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

namespace Dravin::Testing {

namespace {

using namespace std::chrono_literals;
using Architecture::Event::EType;
using Architecture::Event::EventBus;

// The hub keeps its settings in the local folder: a temporary one, set before main.
const LocalDataFolder firmwareRigLocalFolder;

// The program's install folder, read once per process: a temporary one, set before main, that
// holds a copy of the built sample packages.
class FirmwareRigInstallFolder : public TempFolder {
public:
    FirmwareRigInstallFolder() {
        // The final 1 replaces a value already present in the environment.
        if (setenv("DRAVIN_INSTALL_DIR", Path().c_str(), 1) != 0) {
            throw std::runtime_error("cannot set DRAVIN_INSTALL_DIR");
        }
    }
    // The built packages copied in anew, any change a test made undone.
    void Restore() const {
        // The source is checked before anything is removed, so a missing build leaves the
        // installed copy as it was.
        const auto from = std::filesystem::path(DRAVIN_INSTALL_ROOT) / "FirmwarePackages" / "RowanPro";
        if (!std::filesystem::is_directory(from)) {
            throw std::runtime_error("no sample packages were built in " + from.string());
        }
        const auto to = Path() / "FirmwarePackages" / "RowanPro";
        // Removed first because the copy below has no overwrite option and would fail on files
        // already there. This also drops files a test added.
        std::filesystem::remove_all(to);
        std::filesystem::create_directories(to);
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    }
};
const FirmwareRigInstallFolder firmwareRigInstallFolder;

// What the program holds for its whole run: the simulated controllers on their own threads
// with the shipped factory images (instance ids unique for the run), the UI thread and the
// host page over its recording browser, greeted so discovery runs, the window focused.
struct FirmwareRigProcess {
    // The members are made in the order they are declared and before the constructor's body, so
    // the log is already capturing when the page is created.
    std::unique_ptr<Simulator::Controllers::Simulator> simulator = std::make_unique<Simulator::Controllers::Simulator>(
        Simulator::Controllers::Delivery::Threads, Simulator::Controllers::FactoryImages::Load(DRAVIN_FACTORY_IMAGES));
    UiThread ui;
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    std::shared_ptr<Views::Entrance> page;
    // One log for the whole run: controller threads write to it at any time, and a logger
    // replaced meanwhile would race with them.
    CapturedLog log{Architecture::Logger::LogEventLevel::Debug};

    FirmwareRigProcess() {
        // Shared with the callback, so the promise lives as long as the callback does. It takes
        // one value only: a second call would throw.
        auto heard = std::make_shared<std::promise<void>>();
        auto listening = heard->get_future();
        // Registered before the greeting goes out, so the start of listening cannot be missed.
        simulator->WhenHostListens([heard] { heard->set_value(); });
        Views::Entrance::Options options;
        options.WebView = browser;
        options.WebFolder = "/opt/dravin/Web";
        options.VirtualHostName = "dravin.localhost";
        options.RemoteWebUiAddress = "https://ui.dravin.example/app/";
        // Null hub: the page binds to the process's hub, which makes its services.
        page = ui.Run([&] { return Views::Entrance::Create(ui.Dispatcher(), options); });
        // Navigation comes some time after Create returns, and until then the browser may have no
        // core. Its state is read on the UI thread at each poll.
        const bool navigated = UiThread::WaitUntil([&] {
            return ui.Run([&] {
                const auto core = browser->Core();
                if (!core) return false;
                const auto calls = core->Calls();
                return !calls.empty() && calls.back().starts_with("Navigate ");
            });
        });
        if (!navigated) throw std::runtime_error("the host page did not navigate");
        // The first greeting starts discovery, after a delay.
        const std::string greeting = GreetingMessage();
        // Get() waits on this thread rather than inside Run, which leaves the UI thread free for
        // work the handlers post to it.
        ui.Run([&] { return EventBus::NotifyAsync(EType::WebMessageReceived, greeting); }).Get();
        if (listening.wait_for(HangLimit) != std::future_status::ready) {
            throw std::runtime_error("discovery never listened for controllers");
        }
        Services::AppService::Instance().AppFocused(true);
    }
};

// Lets the tear-down see whether the rig was started without starting it.
FirmwareRigProcess* firmwareRigStarted = nullptr;

// The first call builds the process and later calls return the same one. If the constructor
// throws, the static stays uninitialised and the next call tries again.
FirmwareRigProcess& firmwareRigProcess() {
    // Kept to the end, as the program keeps them.
    static FirmwareRigProcess* process = firmwareRigStarted = new FirmwareRigProcess();
    return *process;
}

// After the last test the controllers' threads end, before the process's statics go: the
// program, too, ends its simulator before it returns from main.
class FirmwareRigEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        // Null when no test used the rig. Only the simulator is destroyed; the other members stay
        // alive until the process ends.
        if (firmwareRigStarted) firmwareRigStarted->simulator.reset();
    }
};
// The variable exists so that the registration runs before main. GoogleTest owns the environment
// and deletes it.
[[maybe_unused]] const auto* const firmwareRigEnvironment =
    ::testing::AddGlobalTestEnvironment(new FirmwareRigEnvironment);

FirmwarePageCall firmwareRigParse(const std::string& script) {
    constexpr std::string_view prefix = "window.vueApp.";
    if (!script.starts_with(prefix) || !script.ends_with(')')) {
        throw std::invalid_argument("not a page call: " + script);
    }
    // The first parenthesis ends the function name, so later ones inside the arguments do no harm.
    // In window.vueApp.dispatch("a",1) it is at 22: the name is the 8 characters from 14, and the
    // arguments are the 5 characters from 23.
    const auto open = script.find('(');
    FirmwarePageCall call;
    call.function = script.substr(prefix.size(), open - prefix.size());
    // Square brackets turn the argument list into a JSON array, here ["a",1].
    call.args = nlohmann::ordered_json::parse("[" + script.substr(open + 1, script.size() - open - 2) + "]");
    return call;
}

}  // namespace

FirmwareUpdateTest::FirmwareUpdateTest() {
    // On the first test this call also starts the whole rig, so the events of its start-up fall
    // before the mark.
    logFrom_ = firmwareRigProcess().log.Events().size();
    firmwareRigInstallFolder.Restore();
    ClearCalls();
}

FirmwareUpdateTest::~FirmwareUpdateTest() {
    auto& service = Services::FirmwareUpdateService::Instance();
    // EXPECT, as ASSERT macros cannot be used in a destructor and the clean-up below has to run in
    // any case. The update must end first, so that unplugging does not cut it short.
    EXPECT_TRUE(WaitFor([&] { return !service.IsRunning(); })) << "an update outlived its test";
    for (const auto& controller : plugged_) {
        // A controller away for its reset has no device but would come back, so it is unplugged
        // too. One that was never plugged in, or was already unplugged, is passed over.
        if (controller->Device() || controller->AwayForReset()) Unplug(controller);
    }
    // Proxies go some time after the unplugging, and one left over would show up in the next test.
    EXPECT_TRUE(WaitFor([] { return Proxies().Count() == 0; })) << "a proxy outlived its controller";
    // The next test's controllers are never taken for this test's restarting one.
    EXPECT_TRUE(WaitFor([] { return !Services::FirmwareUpdateService::IsUpdating(); }));
    ClearCalls();
}

std::filesystem::path FirmwareUpdateTest::InstalledPackage(std::string_view package) {
    return firmwareRigInstallFolder.Path() / "FirmwarePackages" / std::filesystem::path(package);
}

void FirmwareUpdateTest::RestorePackages() { firmwareRigInstallFolder.Restore(); }

void FirmwareUpdateTest::ReplacePackage(std::string_view package, std::string_view other) {
    // Taken from the built packages because the installed copy holds only the RowanPro folder. The
    // file is overwritten in place, and the next test's constructor undoes it.
    std::filesystem::copy_file(std::filesystem::path(DRAVIN_INSTALL_ROOT) / "FirmwarePackages" / other,
                               InstalledPackage(package), std::filesystem::copy_options::overwrite_existing);
}

FirmwareUpdateTest::Controller FirmwareUpdateTest::Add(std::uint16_t productId,
                                                       const std::function<void(const Controller&)>& prepare) {
    auto controller =
        firmwareRigProcess().simulator->AddController(Simulator::Controllers::FindControllerModel("RowanPro"));
    controller->SetProductId(productId);
    // An empty function would throw when called. A given one runs before the controller is plugged
    // in, so its changes hold from the first message on.
    if (prepare) prepare(controller);
    // Recorded even though it is not plugged in yet, so the destructor finds it whichever way the
    // test plugs it in later.
    plugged_.push_back(controller);
    return controller;
}

void FirmwareUpdateTest::PlugIn(const Controller& controller) { firmwareRigProcess().simulator->Plug(controller); }

FirmwareUpdateTest::Controller FirmwareUpdateTest::Plug(std::uint16_t productId,
                                                        const std::function<void(const Controller&)>& prepare) {
    auto controller = Add(productId, prepare);
    PlugIn(controller);
    return controller;
}

FirmwareUpdateTest::Controller FirmwareUpdateTest::PlugLoaded(std::uint16_t productId,
                                                              const std::function<void(const Controller&)>& prepare) {
    auto controller = Plug(productId, prepare);
    const auto id = controller->Device()->InstanceId();
    // The proxy is made on another thread, so it may not exist at first; only one that has
    // finished loading counts.
    const bool loaded = WaitFor([&] {
        const auto proxy = Proxies().Find(id);
        return proxy && !proxy->GetDeviceState().isLoading;
    });
    // Not fatal: the controller is still returned and the test goes on.
    if (!loaded) ADD_FAILURE() << "controller " << id << " was never loaded:\n" << LogText();
    return controller;
}

void FirmwareUpdateTest::Unplug(const Controller& controller) { firmwareRigProcess().simulator->Unplug(controller); }

// The job runs later and on another thread, so whatever it captures must live until the reset.
void FirmwareUpdateTest::AtNextReset(const Controller& controller, std::function<void()> job) {
    firmwareRigProcess().simulator->AfterNextReset(controller, std::move(job));
}

void FirmwareUpdateTest::Request(const std::string& requestType, std::uint32_t instanceId) {
    nlohmann::ordered_json request;
    request["requestType"] = requestType;
    // The id travels as text. For id 7 the message is
    // {"action":"commonReq","payload":{"requestType":"requestToUpdate","deviceId":"7","payload":null}}.
    request["deviceId"] = std::to_string(instanceId);
    request["payload"] = nullptr;
    nlohmann::ordered_json message;
    message["action"] = "commonReq";
    message["payload"] = request;
    const std::string json = message.dump();
    auto& ui = firmwareRigProcess().ui;
    ui.Run([json] { return EventBus::NotifyAsync(EType::WebMessageReceived, json); }).Get();
    // Lets the page calls posted so far arrive. It does not wait for an update to end;
    // WaitForFinished does that.
    ui.Drain();
}

void FirmwareUpdateTest::DrainUi() {
    auto& ui = firmwareRigProcess().ui;
    // A hand-over to the page may queue another.
    ui.Drain();
    // The second pass runs what the first one queued; anything queued during this pass is not
    // waited for.
    ui.Drain();
}

bool FirmwareUpdateTest::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    // The steady clock is not moved by changes to the system time. The condition is tested before
    // the deadline, so it gets one check even with a bound of zero, and one more after the last
    // sleep.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

nlohmann::ordered_json FirmwareUpdateTest::WaitForFinished() const {
    nlohmann::ordered_json finished;
    WaitFor([&] {
        const auto payloads = Payloads("UDiskUpgradeFinished");
        if (payloads.empty()) return false;
        // The first end since the last ClearCalls, so a test that runs two updates must clear
        // between them or it reads the old result again.
        finished = payloads.front();
        return true;
    });
    return finished;
}

std::vector<FirmwarePageCall> FirmwareUpdateTest::Calls() const {
    std::vector<FirmwarePageCall> calls;
    for (const auto& script : firmwareRigProcess().browser->Core()->Scripts()) {
        // Throws on a script that is no page call, so an unexpected script fails the test instead
        // of being skipped.
        calls.push_back(firmwareRigParse(script));
    }
    return calls;
}

std::vector<FirmwarePageCall> FirmwareUpdateTest::Calls(std::string_view action) const {
    auto calls = Calls();
    std::erase_if(calls, [&](const FirmwarePageCall& call) { return call.Action() != action; });
    return calls;
}

std::vector<nlohmann::ordered_json> FirmwareUpdateTest::Payloads(std::string_view action) const {
    std::vector<nlohmann::ordered_json> payloads;
    for (const auto& call : Calls(action)) payloads.push_back(call.Payload());
    return payloads;
}

void FirmwareUpdateTest::ClearCalls() { firmwareRigProcess().browser->Core()->ClearScripts(); }

std::vector<std::string> FirmwareUpdateTest::LogLines(Level level) const {
    std::vector<std::string> lines;
    for (const auto& logEvent : LogEvents()) {
        if (logEvent.Level == level) lines.push_back(logEvent.Message);
    }
    return lines;
}

std::vector<std::string> FirmwareUpdateTest::UnexpectedErrors() const {
    std::vector<std::string> lines;
    // These lines are this method's own copies, so moving from them leaves the log as it is.
    for (auto& line : LogLines(Level::Error)) {
        if (!line.starts_with(FirmwareRestartSendError) && !line.starts_with(FirmwareReopenWriteError)) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<std::string> FirmwareUpdateTest::LogLines() const {
    std::vector<std::string> lines;
    for (const auto& logEvent : LogEvents()) lines.push_back(logEvent.Message);
    return lines;
}

std::string FirmwareUpdateTest::LogText() const {
    std::string text;
    for (const auto& logEvent : LogEvents()) Architecture::Logger::LogLineFormatter::Format(logEvent, text);
    return text;
}

std::vector<Architecture::Logger::LogEvent> FirmwareUpdateTest::LogEvents() const {
    auto events = firmwareRigProcess().log.Events();
    // The log is never cleared between tests, so earlier events are cut off here: with 120 events
    // at the start and 150 now, the last 30 remain. The min keeps the erase within the vector.
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(std::min(logFrom_, events.size())));
    return events;
}

std::size_t FirmwareUpdateTest::LinkMessagesReceived(const Controller& controller) {
    std::size_t count = 0;
    for (const auto& record : controller->Received()) {
        // Both the type and the first byte must match, and the empty check comes before that byte
        // is read.
        if (record.Type == 15 && !record.Bytes.empty() && record.Bytes[0] == 0xF0) ++count;
    }
    return count;
}

}  // namespace Dravin::Testing
