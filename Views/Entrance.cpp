/*
 * Hosts the browser control and carries traffic between it and the rest of the application. Create
 * builds the page and starts InitializeAsync, which returns at its first wait, so the bus handlers
 * are attached before the browser loads anything. Traffic to the page runs from a bus handler
 * through Dispatch or SendMessageToWeb to InvokeWebMethod, which builds the script text, and
 * executeScript, which queues it on the UI thread; key changes go straight to executeScript with a
 * slot from the live-input gate. Traffic from the page is checked against origins_ and the
 * developer-mode flag before it reaches the bus. The page's greeting drives the reveal of the
 * browser and, once, device discovery.
 */
#include "Views/Entrance.h"

#include "Core/Architecture/Basic/ExtensionMethod.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/PageLog.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Models/SystemConfiguration.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/AppModel/InstalledFolder.h"
#include "Platform/Storage/ApplicationData.h"
#include "Platform/Storage/Launcher.h"
#include "Platform/Storage/Uri.h"
#include "Views/EntranceScriptText.h"

#include <array>
#include <cassert>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace Dravin::Views {

using Architecture::Async::Task;
using Architecture::Basic::Color;
using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Architecture::Event::Object;
using Architecture::Logger::Log;
using Architecture::Logger::LogEventLevel;
using Architecture::Logger::PageLog;
using Architecture::Logger::RepeatedLines;
using Platform::AppModel::CoreDispatcherPriority;
using Platform::AppModel::CoreWindowActivationMode;
using Platform::Browser::FocusState;
using Platform::Browser::TitleBarColor;

namespace {

// The theme's colours in the order they are set. A row without a title-bar slot is a
// stop of the page background's gradient; rows without a construction colour are not
// set at construction.
struct ThemeRow {
    std::optional<TitleBarColor> titleBar;
    // Index into BackgroundGradientStops, read only when titleBar is empty; the 0 in the title-bar
    // rows is a filler.
    std::size_t gradientStop;
    Color light;
    Color dark;
    // Used by FullScrrenMethod before a theme is known and ignored by applyTheme. The values equal
    // the dark column except for the two inactive foregrounds, which start as Gainsboro.
    std::optional<Color> atConstruction;
};

// The top byte is alpha: 0xFF2E8B57 is opaque, while 0x00FFFFFF is fully transparent.
constexpr Color argb(std::uint32_t value) { return Color::FromArgb(value); }
constexpr Color Gainsboro = argb(0xFFDCDCDC);
constexpr Color SeaGreen = argb(0xFF2E8B57);
constexpr Color Transparent = argb(0x00FFFFFF);
constexpr Color White = argb(0xFFFFFFFF);
constexpr Color Gray = argb(0xFF808080);

// Keep the size equal to the number of rows. A larger one adds empty rows at the end, which have
// no title-bar slot, so applyTheme would write their default colours over gradient stop 0.
const std::array<ThemeRow, 13> themeRows{{
    {TitleBarColor::InactiveForegroundColor, 0, argb(0xFF7C8188), argb(0xFF8C8C8C), Gainsboro},
    {TitleBarColor::InactiveBackgroundColor, 0, SeaGreen, SeaGreen, SeaGreen},
    {TitleBarColor::ButtonInactiveForegroundColor, 0, argb(0xFF7C8188), argb(0xFF8C8C8C), Gainsboro},
    {TitleBarColor::ButtonInactiveBackgroundColor, 0, Transparent, Transparent, Transparent},
    {std::nullopt, 0, argb(0xFFF3F3F5), argb(0xFF6F6F6F), std::nullopt},
    {std::nullopt, 1, argb(0xFFE8E8F2), argb(0xFF595959), std::nullopt},
    {TitleBarColor::BackgroundColor, 0, Transparent, Transparent, Transparent},
    {TitleBarColor::ButtonForegroundColor, 0, argb(0xFF000000), White, White},
    {TitleBarColor::ButtonBackgroundColor, 0, Transparent, Transparent, Transparent},
    {TitleBarColor::ButtonHoverForegroundColor, 0, White, White, White},
    {TitleBarColor::ButtonHoverBackgroundColor, 0, argb(0xFF6C7178), argb(0xFF4A4849), argb(0xFF4A4849)},
    {TitleBarColor::ButtonPressedForegroundColor, 0, Gray, Gray, Gray},
    {TitleBarColor::ButtonPressedBackgroundColor, 0, argb(0xFF4C5158), argb(0xFF3A3849), argb(0xFF3A3849)},
}};

// Filled by push_back because the elements of an initializer list are const: building the vector
// from one would copy both payloads instead of moving them.
std::vector<Object> arguments(Object first, Object second) {
    std::vector<Object> args;
    args.reserve(2);
    args.push_back(std::move(first));
    args.push_back(std::move(second));
    return args;
}

// Uses the steady clock, so a change of the system time cannot distort the figure. The cast
// truncates: 1.9 ms is reported as 1.
long long elapsedMilliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// For log lines only. A payload that cannot be turned into JSON becomes null, so a failure here
// does not stop the caller from passing the payload on.
nlohmann::ordered_json jsonOf(const Object& payload) noexcept {
    try {
        return payload.ToJson();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// startUri_ and origins_ are built from virtualHostName_ and remoteWebUiAddress_, not from the
// options, which may be moved from by then. Members are initialised in the order the header
// declares them, so these two must stay declared after the texts they read.
Entrance::Entrance(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, Options options)
    : dispatcher_(std::move(dispatcher)),
      webView_(std::move(options.WebView)),
      webFolder_(options.WebFolder.empty() ? Platform::AppModel::InstalledFolder::Path() / "Web"
                                           : std::move(options.WebFolder)),
      virtualHostName_(options.VirtualHostName.empty() ? Models::SystemConfiguration::Current().VirtualHostName
                                                       : std::move(options.VirtualHostName)),
      remoteWebUiAddress_(options.RemoteWebUiAddress.empty() ? Models::SystemConfiguration::Current().RemoteWebUiAddress
                                                             : std::move(options.RemoteWebUiAddress)),
      startUri_("http://" + virtualHostName_ + "/" + std::string(StartDocument)),
      origins_(virtualHostName_, remoteWebUiAddress_),
      liveInput_(EntranceLiveInputGate::Create(dispatcher_)) {
    // The visual tree: splash and focus placeholder shown, the browser not yet.
    webView_->Opacity(0.0);
}

std::shared_ptr<Entrance> Entrance::Create(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
                                           Options options) {
    if (!dispatcher) throw std::invalid_argument("The host page needs the UI thread's dispatcher");
    // Checked in debug builds only; in a release build the caller alone keeps this rule.
    assert(dispatcher->HasThreadAccess());
    std::shared_ptr<Platform::Browser::WebView2> ownBrowser;
    if (!options.WebView) {
        ownBrowser = Platform::Browser::WebView2::Create(dispatcher);
        options.WebView = ownBrowser;
    }
    // Taken out before the options are moved into the constructor, which has no use for the hub.
    auto hub = std::move(options.Hub);
    // The constructor is private, so make_shared cannot reach it. Everything that needs
    // shared_from_this or weak_from_this happens below, because neither works until a shared_ptr
    // owns the page.
    auto page = std::shared_ptr<Entrance>(new Entrance(std::move(dispatcher), std::move(options)));
    page->ownBrowser_ = std::move(ownBrowser);

    // Runs up to its first wait; the rest follows on the UI thread.
    auto starting = page->InitializeAsync();
    (void)starting;  // it catches and logs its own failures

    // The service object must itself be owned by a shared_ptr, otherwise shared_from_this throws.
    if (!hub) hub = Services::AppService::Instance().shared_from_this();
    page->hub_ = hub;
    // Both services must be set before Entrance_Loaded, which adds a handler to messageService_,
    // and before a greeting, whose SyncTheme reads settings_.
    page->settings_ = hub->SettingServices();
    page->messageService_ = hub->MessageService();
    hub->BindWindow(page);

    // Does nothing unless the control already has its browser core, as one passed in through the
    // options may; otherwise attachBrowser does this step later.
    page->FullScrrenMethod();
    // The frame shows the page: it is loaded.
    page->Entrance_Loaded();
    if (page->ownBrowser_) Platform::AppModel::CoreApplication::SetBrowserTermination(page);
    return page;
}

Entrance::~Entrance() {
    // Closed first, because calls the page has not answered may stay unanswered. The handlers hold
    // only weak references, so a notification already under way finds no page and does nothing.
    liveInput_->Close();
    for (const auto& [type, token] : subscriptions_) EventBus::UnsubscribeNotification(type, token);
    // Both tests matter when Create fails half-way: the service may not have been fetched yet, and
    // a token of 0 means that no handler was added.
    if (messageService_ && keyChanged_ != 0) messageService_->OnKeyChanged.Remove(keyChanged_);
}

CoreWindowActivationMode Entrance::ActivationMode() const {
    const auto core = webView_->CoreWebView2();
    if (!core) return CoreWindowActivationMode::None;
    return core->Window().IsActive() ? CoreWindowActivationMode::ActivatedInForeground
                                     : CoreWindowActivationMode::Deactivated;
}

void Entrance::TerminateBrowser() noexcept {
    if (!ownBrowser_) return;
    try {
        // Blocks the caller instead of awaiting, so the browser is closed before the caller goes
        // on to end the process.
        ownBrowser_->CloseAsync().Wait();
    } catch (...) {
        // The process ends next; a browser that lingers ends with its pipe.
    }
}

// --- browser start ---

Task<> Entrance::InitializeAsync() {
    // Held in the coroutine's frame so the page outlives the waits below, even if its other owners
    // let go of it meanwhile.
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto stopwatch = std::chrono::steady_clock::now();
        auto ensured = webView_->EnsureCoreWebView2Async();
        co_await ensured;
        Log::Debug("EnsureCoreWebView2Async: {0}ms", elapsedMilliseconds(stopwatch));
        // On in a later turn of the UI thread, when the page is loaded and its bus
        // handlers listen, even for a control that was ready at once: the page must not
        // greet before anyone can answer.
        auto later = dispatcher_->RunAsync(CoreDispatcherPriority::Normal, [] {});
        co_await later;

        const auto core = webView_->CoreWebView2();
        // The throw ends in the failure branch below, which finds no core either and ends the
        // application.
        if (!core) throw std::runtime_error("the browser control has no browser core after its start");
        attachBrowser(core);
        visuals_.FocusPlaceholderFocus = FocusState::Programmatic;
        // Captures the gate and the window but not the page, so a crash is handled even after the
        // page object is gone.
        core->ProcessFailed.Add(
            [window = &core->Window(), gate = liveInput_](Platform::Browser::CoreWebView2ProcessFailedKind kind) {
                // A crashed page may never answer what it was handed.
                gate->Close();
                // Nothing is left to show: the browser is gone, or its page is and no window
                // lets anyone close it. The failure is logged already.
                using Kind = Platform::Browser::CoreWebView2ProcessFailedKind;
                // In a visible window a lost renderer does not end the application: the user can
                // still close the window, which exits through the Closed handler in attachBrowser.
                if (kind == Kind::BrowserProcessExited) {
                    Platform::AppModel::CoreApplication::Exit("the browser process ended", 1);
                } else if (window->IsHeadless()) {
                    Platform::AppModel::CoreApplication::Exit("the page's renderer ended", 1);
                }
            });

        // Restarted so that the "Set Source" time leaves out the browser's start and covers the
        // folder record, the mapping and the navigation call.
        stopwatch = std::chrono::steady_clock::now();
        rememberWebFolder();
        // Must come before Navigate: startUri_ lies on the virtual host, which has no files behind
        // it until it is mapped to the folder.
        core->SetVirtualHostNameToFolderMapping(virtualHostName_, webFolder_,
                                                Platform::Browser::CoreWebView2HostResourceAccessKind::Allow);
        core->Navigate(startUri_);

        auto& settings = core->Settings();
        // Off until OnOpenDevTool turns it on, after which it stays on.
        settings.AreDevToolsEnabled(false);
        Log::Debug("Set Source: {0}ms", elapsedMilliseconds(stopwatch));
        settings.IsGeneralAutofillEnabled(false);
        settings.IsPasswordAutosaveEnabled(false);
        settings.IsStatusBarEnabled(false);
        settings.HiddenPdfToolbarItems(Platform::Browser::CoreWebView2PdfToolbarItems::None);
        settings.IsScriptEnabled(true);
        settings.AreDefaultContextMenusEnabled(false);

        // The page owns the control and the control owns these handlers, so a strong reference
        // here would form a cycle and keep the page alive for good.
        std::weak_ptr<Entrance> weak = self;
        core->NavigationCompleted.Add([weak](const Platform::Browser::CoreWebView2NavigationCompletedEventArgs& args) {
            if (auto page = weak.lock()) page->CoreWebView2_NavigationCompleted(args);
        });
        core->WebMessageReceived.Add([weak](const Platform::Browser::CoreWebView2WebMessageReceivedEventArgs& args) {
            if (auto page = weak.lock()) page->CoreWebView2_WebMessageReceived(args);
        });
        webView_->CoreWebView2Initialized.Add([] { Log::Debug("WebView CoreWebView2 Initialized"); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // If a browser core exists, the failure is only logged: the window stays and the user can
        // close it.
        Log::Error("InitializeAsync异常 {0}", failure);
        // Without a browser there is no window for the user to close.
        if (!webView_->CoreWebView2()) {
            Platform::AppModel::CoreApplication::ExitWithFailure("no application window can be shown: " +
                                                                 Architecture::Logger::ExceptionText::Message(failure));
        }
    }
}

void Entrance::rememberWebFolder() const {
    // Only a record for others; the page loads without it.
    try {
        Platform::Storage::ApplicationData::Current().LocalSettings()->Insert("vueAppPath", webFolder_.string());
    } catch (const std::exception& failure) {
        Log::Error("The setting vueAppPath could not be written; the page loads all the same: {0}", failure);
    }
}

// Runs once the core exists and before the first Navigate. The windowChromeApplied_ test matters
// for a control that was ready during Create: a second run of FullScrrenMethod would add a second
// SizeChanged handler.
void Entrance::attachBrowser(const std::shared_ptr<Platform::Browser::CoreWebView2>& core) {
    // The window is the browser's: it exists only now.
    if (!windowChromeApplied_) FullScrrenMethod();
    // Holds the gate, not the page, so closing the window ends the application whether or not the
    // page still exists.
    core->Window().Closed.Add([gate = liveInput_] {
        gate->Close();
        Log::Information("The application window was closed");
        Platform::AppModel::CoreApplication::Exit("the application window was closed");
    });
    // Before the first navigation, so no document of another site ever loads.
    std::weak_ptr<Entrance> weak = weak_from_this();
    core->NavigationStarting.Add([weak](Platform::Browser::CoreWebView2NavigationStartingEventArgs& args) {
        if (auto page = weak.lock()) page->CoreWebView2_NavigationStarting(args);
    });
}

void Entrance::CoreWebView2_NavigationStarting(Platform::Browser::CoreWebView2NavigationStartingEventArgs& args) {
    // The developer-mode flag is read afresh for each navigation, so the same remote address is
    // let through or cancelled depending on the mode at that moment.
    if (origins_.MayShow(args.Uri(), developerMode_.load())) return;
    // Cancelled before the launch begins, since the browser takes the decision from the event's
    // arguments, while the launch may go on long after the handler has returned.
    args.Cancel(true);
    auto launching = launchElsewhere(args.Uri());
    (void)launching;  // logs its own outcome
}

// Takes the address by value because the coroutine can outlive the event it came from. It is
// static and uses no page state, so it needs no reference that keeps the page alive.
Task<> Entrance::launchElsewhere(std::string uri) {
    // The address comes from the page: one bounded line in the log, whatever it holds.
    const std::string shown = Architecture::Logger::UntrustedText::ForLog(uri);
    std::exception_ptr failure;
    try {
        const Platform::Storage::Uri link(uri);
        // Only addresses that IsWebLink accepts reach the launcher. The page can repeat a refused
        // navigation at will, so the warning must first pass RepeatedLines, under the same key as
        // the failure warning below.
        if (!link.IsWebLink()) {
            if (RepeatedLines::Admit("Navigation refused", LogEventLevel::Warning)) {
                PageLog::Warning("Navigation to {0} refused: only the application's pages load in its window", shown);
            }
            co_return;
        }
        PageLog::Information("Navigation to {0} kept out of the application's window; handed to the launcher", shown);
        auto launch = Platform::Storage::Launcher::LaunchUriAsync(link);
        const bool launched = co_await launch;
        // A launcher that declines returns false and is logged here; one that throws is logged
        // after the catch block.
        if (!launched) PageLog::Warning("The launcher did not open {0}", shown);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && RepeatedLines::Admit("Navigation refused", LogEventLevel::Warning)) {
        PageLog::Warning(
            "Navigation to {0} refused and not opened elsewhere: {1}", shown,
            Architecture::Logger::UntrustedText::ForLog(Architecture::Logger::ExceptionText::FullText(failure)));
    }
}

void Entrance::CoreWebView2_NavigationCompleted(
    const Platform::Browser::CoreWebView2NavigationCompletedEventArgs& args) {
    // The core is used only for its address, and without one an empty text is logged. A failed
    // load is recorded and not tried again here.
    const auto core = webView_->CoreWebView2();
    // The page chooses the address it navigates to within its own host.
    PageLog::Debug("WebView Navigation({0}) Completed, Url: {1}, IsSuccess: {2} - {3}", args.NavigationId,
                   Architecture::Logger::UntrustedText::ForLog(core ? core->Source() : std::string()), args.IsSuccess,
                   args.HttpStatusCode);
}

void Entrance::CoreWebView2_WebMessageReceived(const Platform::Browser::CoreWebView2WebMessageReceivedEventArgs& args) {
    // Judged before anything is published, so no bus subscriber sees a message from a foreign
    // origin.
    if (!origins_.Accepts(args.Source(), developerMode_.load())) {
        if (RepeatedLines::Admit("Page message dropped", LogEventLevel::Warning)) {
            PageLog::Warning("Page message from {0} dropped: only the application's page may use the bridge",
                             Architecture::Logger::UntrustedText::ForLog(args.Source()));
        }
        return;
    }
    auto published = EventBus::NotifyAsync(EType::WebMessageReceived, args.WebMessageAsJson());
    (void)published;  // the bridge logs whatever goes wrong with a message
}

// --- bus handlers ---

template <typename T, typename Handler>
void Entrance::subscribe(EType type, Handler handler) {
    // The lock keeps the page alive only until the handler returns its task. A handler that
    // touches members after a wait must hold its own shared_from_this, as SendMessageToWeb and
    // SyncTheme do.
    std::weak_ptr<Entrance> weak = weak_from_this();
    const auto token = EventBus::SubscribeNotification<T>(type, [weak, handler](const T& payload) -> Task {
        const auto page = weak.lock();
        if (!page) return Task::CompletedTask();
        return handler(*page, payload);
    });
    // Kept for the destructor, which unsubscribes each pair.
    subscriptions_.emplace_back(type, token);
}

void Entrance::Entrance_Loaded() {
    subscribe<Object>(EType::DeviceAdded,
                      [](Entrance& page, const Object& payload) { return page.OnDeviceAdded(payload); });
    subscribe<std::uint32_t>(EType::DeviceRemoved, [](Entrance& page, const std::uint32_t& instanceId) {
        return page.OnDeviceRemoved(instanceId);
    });
    subscribe<Object>(EType::ProfileLoaded,
                      [](Entrance& page, const Object& payload) { return page.OnProfileLoaded(payload); });
    subscribe<Models::WebMessage>(EType::SendMessageToWeb, [](Entrance& page, const Models::WebMessage& message) {
        return page.OnSendMessageToWeb(message);
    });
    subscribe<Models::WebMessage>(
        EType::Dispatch, [](Entrance& page, const Models::WebMessage& message) { return page.OnDispatch(message); });
    subscribe<Object>(EType::OpenDevTool, [](Entrance& page, const Object&) { return page.OnOpenDevTool(); });
    subscribe<Object>(EType::SwitchTheme,
                      [](Entrance& page, const Object& payload) { return page.OnSwitchTheme(payload); });
    subscribe<Object>(EType::switchDeveloperMode,
                      [](Entrance& page, const Object&) { return page.OnSwitchDeveloperMode(); });
    std::weak_ptr<Entrance> weak = weak_from_this();
    // Key changes come from the message service's own event, not from the bus, so their token is
    // kept apart from subscriptions_.
    keyChanged_ = messageService_->OnKeyChanged.Add([weak](const Models::KeyStateArgs& args) {
        if (auto page = weak.lock()) page->MessageService_OnKeyChanged(args);
    });
}

// The bus lends its payload by reference. This handler and those below take a copy, so the script
// call does not depend on how long the publisher keeps the original.
Task<> Entrance::OnDeviceAdded(Object payload) { return Dispatch("setDevice", std::move(payload)); }

Task<> Entrance::OnDeviceRemoved(std::uint32_t instanceId) { return Dispatch("removeDeviceById", instanceId); }

// The dump is a single line, and invalid UTF-8 is replaced instead of making dump throw. Together
// with jsonOf this keeps an odd profile from failing in the log line before it is sent to the
// page.
Task<> Entrance::OnProfileLoaded(Object payload) {
    // The profiles a page saved are kept as it sent them, names and all.
    Log::Information("Profile Loaded: {0}", Architecture::Logger::UntrustedText::ForLog(jsonOf(payload).dump(
                                                -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
    return Dispatch("setProfile", std::move(payload));
}

Task<> Entrance::OnSendMessageToWeb(Models::WebMessage message) {
    return SendMessageToWeb(std::move(message.action), std::move(message.payload));
}

Task<> Entrance::OnDispatch(Models::WebMessage message) {
    return Dispatch(std::move(message.action), std::move(message.payload));
}

Task<> Entrance::OnOpenDevTool() {
    // Published while the bridge handles a page message, on the UI thread.
    assert(dispatcher_->HasThreadAccess());
    if (const auto core = webView_->CoreWebView2()) {
        // Must precede the call that opens the window, because InitializeAsync switched the tools
        // off.
        core->Settings().AreDevToolsEnabled(true);
        core->OpenDevToolsWindow();
    }
    return Task::CompletedTask();
}

Task<> Entrance::OnSwitchTheme(Object payload) {
    return SyncTheme(Architecture::Basic::ExtensionMethod::ToStr(payload));
}

Task<> Entrance::OnSwitchDeveloperMode() {
    assert(dispatcher_->HasThreadAccess());
    // The flag turns first: the page that loads next reports it when it greets.
    const bool on = !developerMode_.load();
    // A separate load and store are enough for the toggle because only the UI thread writes the
    // flag. It must be stored before navigateTo: CoreWebView2_NavigationStarting reads it and
    // would otherwise cancel the remote address.
    developerMode_.store(on);
    if (!on) {
        navigateTo(startUri_);
        return Task::CompletedTask();
    }
    if (!origins_.RemoteOrigin()) {
        return Task::FromException(std::make_exception_ptr(std::invalid_argument(
            "The remote web UI address '" + remoteWebUiAddress_ + "' is not an https address; the local page stays")));
    }
    navigateTo(remoteWebUiAddress_);
    return Task::CompletedTask();
}

void Entrance::MessageService_OnKeyChanged(const Models::KeyStateArgs& args) {
    // The hottest path: the text is written here, on the reporting thread, straight from
    // the record; only the hand-over waits for the UI thread. A controller's thread waits
    // here while the page is that far behind.
    std::string script;
    try {
        // Built before a slot is taken, so a record that cannot be turned into text uses up none
        // of the limit.
        script = EntranceScriptText::Build("sendFromBackend", "GamepadStateChanged", args);
    } catch (...) {
        Log::Error("InvokeWebMethod异常 {0}", std::current_exception());
        return;
    }
    // May block until an earlier call is answered. The slot is shared so that it can travel inside
    // the queued work; it is freed when the page answers or when that work is dropped.
    auto slot = std::make_shared<EntranceLiveInputGate::Slot>(liveInput_->Enter());
    auto handed = executeScript(std::move(script), std::move(slot));
    (void)handed;  // logs its own failure
}

// --- calls into the page ---

Task<> Entrance::SendMessageToWeb(std::string action, Object payload) {
    auto self = shared_from_this();
    // The action is copied, not moved, because it is compared again after the wait.
    auto sent = InvokeWebMethod("sendFromBackend", arguments(Object(action), std::move(payload)));
    co_await sent;
    if (action != "helloFromBackend") co_return;
    auto followed = greetingFollowUp();
    co_await followed;
}

// Runs on every greeting, so also after a reload or a switch of developer mode; only the part
// behind firstGreeting_ runs once. Each step is awaited before the next, and the theme comes first
// so that the browser is revealed in the right colours.
Task<> Entrance::greetingFollowUp() {
    auto self = shared_from_this();
    auto themed = SyncTheme({});
    co_await themed;

    // Undoes the zero opacity set in the constructor. The greeting may come from any thread, so
    // the control is touched only through the dispatcher.
    auto revealed = dispatcher_->RunAsync(CoreDispatcherPriority::High, [self] {
        self->webView_->Opacity(1.0);
        self->webView_->Focus(FocusState::Programmatic);
    });
    co_await revealed;

    // Only after the reveal has completed, so the window is not left empty between splash and
    // page.
    auto splashCollapsed = Task::Run([self] {
        return self->dispatcher_->RunAsync(CoreDispatcherPriority::High,
                                           [self] { self->visuals_.SplashVisible = false; });
    });
    co_await splashCollapsed;

    if (developerMode_.load()) {
        auto prompted = EventBus::NotifyAsync(EType::PromptMsg, std::string(ReconnectPrompt));
        co_await prompted;
    }
    auto reported = Dispatch("setDeveloperMode", developerMode_.load());
    co_await reported;

    // Tested and cleared in one step: discovery starts once however often the page greets.
    if (!firstGreeting_.exchange(false)) co_return;
    // Must be handed over before Init starts discovery: a clear that came later would wipe devices
    // already announced through setDevice.
    auto cleared = Dispatch("clearDevice");
    co_await cleared;
    // If the hub is gone, discovery is not started and the remaining steps still run.
    if (const auto hub = hub_.lock()) hub->Init();
    // The focus is set a second time because the placeholder that could hold it disappears in this
    // step.
    auto focused = dispatcher_->RunAsync(CoreDispatcherPriority::High, [self] {
        self->visuals_.FocusPlaceholderVisible = false;
        self->webView_->Focus(FocusState::Programmatic);
    });
    co_await focused;
}

Task<> Entrance::Dispatch(std::string action, Object payload) {
    return InvokeWebMethod("dispatch", arguments(Object(std::move(action)), std::move(payload)));
}

Task<> Entrance::InvokeWebMethod(std::string methodName, std::vector<Object> args) {
    std::string script;
    try {
        script = EntranceScriptText::Build(methodName, args);
    } catch (...) {
        Log::Error("InvokeWebMethod异常 {0}", std::current_exception());
        // The call is dropped and the task still completes normally, so a caller cannot tell this
        // from a delivered call except by the log.
        return Task::CompletedTask();
    }
    return executeScript(std::move(script));
}

// Reads members only before its first wait and copies what the queued work needs, so it can finish
// without the page. Using a member after the wait would call for a self reference as in SyncTheme.
Task<> Entrance::executeScript(std::string script, std::shared_ptr<EntranceLiveInputGate::Slot> answered) {
    std::exception_ptr failure;
    try {
        // Queued behind earlier calls, so each caller's calls reach the page in its order. A
        // slot whose work is dropped unrun is freed with it.
        auto handed = dispatcher_->RunAsync(CoreDispatcherPriority::High,
                                            [webView = webView_, gate = liveInput_, script = std::move(script),
                                             answered = std::move(answered)]() mutable {
                                                // Looked up when the work runs, not when it is
                                                // queued, so a call made shortly before the browser
                                                // is ready can still get through.
                                                const auto core = webView->CoreWebView2();
                                                if (!core) return;  // no browser yet: the call is dropped
                                                // The script's value and errors in the page do not matter; a failure of
                                                // the call itself reaches the unobserved-failure handler.
                                                auto call = core->ExecuteScriptAsync(std::move(script));
                                                // The slot stays taken until the script is answered,
                                                // not just handed over; that is what bounds live
                                                // input. Other calls carry no slot and are not
                                                // bounded here.
                                                if (answered) gate->FreeWhenAnswered(call, std::move(*answered));
                                            });
        co_await handed;
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged and not rethrown, so a caller that awaits several calls goes on: greetingFollowUp
    // still reveals the page if one of its scripts fails.
    if (failure) Log::Error("InvokeWebMethod异常 {0}", failure);
}

void Entrance::navigateTo(const std::string& uri) {
    if (const auto core = webView_->CoreWebView2()) {
        core->Navigate(uri);
    } else {
        webView_->Source(uri);
    }
}

// --- theme and window chrome ---

Task<> Entrance::SyncTheme(std::string theme) {
    auto self = shared_from_this();
    // Resolved here on the calling thread; only the finished text crosses to the UI thread.
    if (theme.empty()) theme = settings_->Get<std::string>("Theme", "dark");
    // Queued at normal priority, while script calls use high, so a script queued later can reach
    // the page before the colours change.
    auto applied = dispatcher_->RunAsync(CoreDispatcherPriority::Normal, [self, theme] { self->applyTheme(theme); });
    co_await applied;
}

void Entrance::applyTheme(const std::string& theme) {
    const bool light = theme == "light";
    // The comparison is case-sensitive, so "Light" leaves all colours as they are.
    if (!light && theme != "dark") return;
    // May be null before the browser exists; the background's gradient is then still set and only
    // the title-bar rows are skipped.
    auto* window = this->window();
    for (const auto& row : themeRows) {
        const Color colour = light ? row.light : row.dark;
        if (!row.titleBar) {
            // For "dark", stop 0 becomes 0xFF6F6F6F and stop 1 becomes 0xFF595959.
            visuals_.BackgroundGradientStops[row.gradientStop] = colour;
        } else if (window) {
            window->SetTitleBarColor(*row.titleBar, colour);
        }
    }
}

// The pointer refers to a window that belongs to the core, so fetch it anew for each use and do
// not keep it across waits.
Platform::Browser::BrowserWindow* Entrance::window() const {
    const auto core = webView_->CoreWebView2();
    return core ? &core->Window() : nullptr;
}

void Entrance::FullScrrenMethod() {
    auto* window = this->window();
    if (!window) return;  // done once the browser's window exists
    // Set only once a window was found, so an early call without one leaves the work to
    // attachBrowser.
    windowChromeApplied_ = true;
    window->ExtendViewIntoTitleBar(true);
    for (const auto& row : themeRows) {
        // Sets 11 of the 13 rows; the two gradient rows are left to applyTheme.
        if (row.titleBar && row.atConstruction) window->SetTitleBarColor(*row.titleBar, *row.atConstruction);
    }
    visuals_.CustomTitleBar = true;
    ReSetPaddingWidth();
    // Called once by hand because the SizeChanged handler below reports later changes only.
    ResizeCall();
    window->SizeChanged.Add([weak = weak_from_this()] {
        if (auto page = weak.lock()) page->OnWindowResize();
    });
}

void Entrance::ReSetPaddingWidth() {
    if (auto* window = this->window()) visuals_.CaptionPanelMargin = {0, 0, window->SystemOverlayRightInset(), 0};
}

void Entrance::ResizeCall() {
    auto* window = this->window();
    if (!window) return;
    // Asks the window for its state instead of tracking it, so full screen entered or left by
    // other means than the button is picked up at the next size change.
    const bool fullScreen = window->IsFullScreenMode();
    visuals_.CaptionAreaVisible = !fullScreen;
    visuals_.PreferredLaunchWindowingMode =
        fullScreen ? EntranceVisualTree::WindowingMode::FullScreen : EntranceVisualTree::WindowingMode::Auto;
}

// Changes the window only. The visuals follow through SizeChanged and ResizeCall, so a refused
// request for full screen leaves them untouched.
void Entrance::ToggleFullScreenModeButton_Click() {
    auto* window = this->window();
    if (!window) return;
    if (window->IsFullScreenMode()) {
        window->ExitFullScreenMode();
    } else {
        (void)window->TryEnterFullScreenMode();
    }
}

}  // namespace Dravin::Views
