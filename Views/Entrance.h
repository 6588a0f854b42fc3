#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/EType.h"
#include "Core/Architecture/Event/EventBusMediator.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Models/KeyStateArgs.h"
#include "Core/Models/WebMessage.h"
#include "Core/Services/AppService.h"
#include "Core/Services/IHostPage.h"
#include "Core/Services/WebMessageService.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/AppModel/IBrowserTermination.h"
#include "Platform/Browser/BrowserWindow.h"
#include "Platform/Browser/CoreWebView2.h"
#include "Platform/Browser/WebView2.h"
#include "Views/EntranceLiveInputGate.h"
#include "Views/EntranceTrustedOrigins.h"
#include "Views/EntranceVisualTree.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Dravin::Views {

// The application's only content page: it hosts the browser control that shows the web
// page, publishes every page message on the bus (EType::WebMessageReceived) and turns
// every notification meant for the page into a script call of window.vueApp.sendFromBackend
// or window.vueApp.dispatch. It starts device discovery on the page's first greeting,
// keeps the title bar in the page's theme, switches to the remote web UI in developer
// mode, opens the developer tools and handles full screen.
//
// Only the local page's origin (http://<virtual host>) and, in developer mode, the
// remote web UI's https origin may post to the bridge or stay loaded; messages from
// other origins are dropped and other links go to the launcher.
//
// The page lives on the UI thread: construct it there; its state and the browser are
// touched only there. Script calls may come from any thread. Live input is bounded: a
// controller's thread waits while the page has EntranceLiveInputGate::Limit of its calls
// unanswered.
class Entrance final : public Services::IHostPage,
                       public Platform::AppModel::IBrowserTermination,
                       public std::enable_shared_from_this<Entrance> {
public:
    struct Options {
        // The browser control; null creates the platform's, which takes the runtime that
        // the browser's environment variables choose, and ends it when the application
        // exits.
        std::shared_ptr<Platform::Browser::WebView2> WebView;
        // The service hub; null takes AppService::Instance().
        std::shared_ptr<Services::AppService> Hub;
        // The page's files; empty: "Web" in the installed folder.
        std::filesystem::path WebFolder;
        // Empty: the system configuration's VirtualHostName and RemoteWebUiAddress.
        std::string VirtualHostName;
        std::string RemoteWebUiAddress;
    };

    static constexpr std::string_view StartDocument = "index.html";
    static constexpr std::string_view ReconnectPrompt = "Please reconnect the controller";

    // Builds the page on the UI thread of `dispatcher` (call it there): starts the
    // browser without waiting for it, binds the page to the service hub, sets up the
    // window chrome and attaches the page's bus handlers. The browser then maps the
    // virtual host to the web folder and navigates to index.html; a failure on the way
    // is logged and leaves the page without a browser page.
    static std::shared_ptr<Entrance> Create(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
                                            Options options = {});
    ~Entrance() override;
    Entrance(const Entrance&) = delete;
    Entrance& operator=(const Entrance&) = delete;

    // The UI thread's dispatcher, which the device layer posts its page work to.
    std::shared_ptr<Platform::AppModel::CoreDispatcher> Dispatcher() const override { return dispatcher_; }
    // None until the browser's window exists, then whether it is active.
    Platform::AppModel::CoreWindowActivationMode ActivationMode() const override;
    // Ends the platform browser the page created; nothing for one it was given.
    void TerminateBrowser() noexcept override;

    // window.vueApp.sendFromBackend(action, payload); for "helloFromBackend" then the
    // greeting follow-up (theme, reveal, developer-mode report, and on the first greeting
    // "clearDevice" and the start of device discovery). Any thread.
    Architecture::Async::Task<> SendMessageToWeb(std::string action, Architecture::Event::Object payload = {});
    // window.vueApp.dispatch(action, payload). Any thread.
    Architecture::Async::Task<> Dispatch(std::string action, Architecture::Event::Object payload = {});
    // Builds the call's text on the calling thread and hands it to the browser on the UI
    // thread at high priority; completes once handed over, not when the script has run.
    // Dropped while the browser does not exist yet. Failures are logged, never thrown.
    Architecture::Async::Task<> InvokeWebMethod(std::string methodName, std::vector<Architecture::Event::Object> args);
    // Colours the title bar and the page background for "light" or "dark" (exactly);
    // empty text means the stored "Theme" (default "dark"); any other text changes
    // nothing. Completes once applied on the UI thread.
    Architecture::Async::Task<> SyncTheme(std::string theme);

    // The full-screen button: leaves full screen, or asks for it.
    void ToggleFullScreenModeButton_Click();

    // UI thread.
    bool DeveloperMode() const { return developerMode_.load(); }
    EntranceVisualTree Visuals() const { return visuals_; }
    // The browser control. The application's window is the browser's:
    // CoreWebView2()->Window(), once the control has raised CoreWebView2Initialized.
    // Closing that window ends the application.
    const std::shared_ptr<Platform::Browser::WebView2>& WebView() const { return webView_; }
    // The bound on live-input calls the page has not answered. Any thread.
    const EntranceLiveInputGate& LiveInput() const { return *liveInput_; }

private:
    using Task = Architecture::Async::Task<>;
    using Object = Architecture::Event::Object;

    Entrance(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, Options options);

    Task InitializeAsync();
    void Entrance_Loaded();
    void attachBrowser(const std::shared_ptr<Platform::Browser::CoreWebView2>& core);
    void rememberWebFolder() const;

    void CoreWebView2_NavigationStarting(Platform::Browser::CoreWebView2NavigationStartingEventArgs& args);
    void CoreWebView2_NavigationCompleted(const Platform::Browser::CoreWebView2NavigationCompletedEventArgs& args);
    void CoreWebView2_WebMessageReceived(const Platform::Browser::CoreWebView2WebMessageReceivedEventArgs& args);
    static Task launchElsewhere(std::string uri);

    Task OnDeviceAdded(Object payload);
    Task OnDeviceRemoved(std::uint32_t instanceId);
    Task OnProfileLoaded(Object payload);
    Task OnSendMessageToWeb(Models::WebMessage message);
    Task OnDispatch(Models::WebMessage message);
    Task OnOpenDevTool();
    Task OnSwitchTheme(Object payload);
    Task OnSwitchDeveloperMode();
    void MessageService_OnKeyChanged(const Models::KeyStateArgs& args);

    Task greetingFollowUp();
    // `answered` is freed once the page has answered the script.
    Task executeScript(std::string script, std::shared_ptr<EntranceLiveInputGate::Slot> answered = nullptr);
    void applyTheme(const std::string& theme);
    void navigateTo(const std::string& uri);

    Platform::Browser::BrowserWindow* window() const;
    void FullScrrenMethod();
    void ReSetPaddingWidth();
    void ResizeCall();
    void OnWindowResize() { ResizeCall(); }

    template <typename T, typename Handler>
    void subscribe(Architecture::Event::EType type, Handler handler);

    const std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher_;
    const std::shared_ptr<Platform::Browser::WebView2> webView_;
    // Set when the page made the platform's control, which it then ends on exit.
    std::shared_ptr<Platform::Browser::WebView2> ownBrowser_;
    const std::filesystem::path webFolder_;
    const std::string virtualHostName_;
    const std::string remoteWebUiAddress_;
    const std::string startUri_;
    const EntranceTrustedOrigins origins_;
    const std::shared_ptr<EntranceLiveInputGate> liveInput_;

    // The hub owns the page (BindWindow); the page only looks at the hub.
    std::weak_ptr<Services::AppService> hub_;
    std::shared_ptr<Services::SettingServices> settings_;
    std::shared_ptr<Services::WebMessageService> messageService_;

    // Read on any thread, written on the UI thread.
    std::atomic<bool> developerMode_{false};
    std::atomic<bool> firstGreeting_{true};

    // UI thread only.
    EntranceVisualTree visuals_;
    bool windowChromeApplied_ = false;

    std::vector<std::pair<Architecture::Event::EType, Architecture::Event::SubscriptionToken>> subscriptions_;
    Architecture::Event::EventToken keyChanged_ = 0;
};

}  // namespace Dravin::Views
