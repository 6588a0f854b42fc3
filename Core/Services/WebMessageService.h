#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Async/TurnQueue.h"
#include "Core/Architecture/Event/EventBusMediator.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Architecture/Logger/ILogUploader.h"
#include "Core/Models/KeyStateArgs.h"
#include "Core/Models/LogModel.h"
#include "Core/Services/DeviceService.h"
#include "Core/Services/SettingServices.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Services {

// The native end of the page bridge.
//
// Page to native: every EType::WebMessageReceived text is decoded by DealWebMessage and
// run by its action's handler; each message is its own task, so messages interleave at
// their waits. Native to page: SendMsgToWeb publishes EType::SendMessageToWeb, which the
// host page turns into window.vueApp.sendFromBackend. Live input: RaiseKeyChanged calls
// the OnKeyChanged subscribers.
//
// Notifications the bridge publishes for the host page (all without a key), with the
// payload type a subscriber must declare:
//   SendMessageToWeb   Models::WebMessage (also from the "promptMsg" relay)
//   OpenDevTool        Event::Object, the page's payload as received
//   SwitchTheme        Event::Object, the page's payload as received (ToStr gives the theme)
//   switchDeveloperMode Event::Object, the page's payload as received
// It subscribes WebMessageReceived and PromptMsg, both declared std::string.
class WebMessageService final : public std::enable_shared_from_this<WebMessageService> {
public:
    // Subscribers of live input; adding, removing and raising are safe from any thread
    // at once, and a raise sees the list as it was before or after a change.
    using KeyChangedEvent = Architecture::Event::TypedEvent<const Models::KeyStateArgs&>;

    static constexpr std::string_view StoreProductId = "9NDRAVIN2000";
    static constexpr std::string_view StoreProtocolLink = "ms-windows-store://pdp/?productid=9NDRAVIN2000";

    // Creates the bridge and subscribes it to the page's messages and to prompts.
    // `devices` holds the connected controllers that a log upload dumps; null for none.
    static std::shared_ptr<WebMessageService> Create(std::shared_ptr<Services::SettingServices> settings,
                                                     std::shared_ptr<Services::DeviceService> devices = nullptr);
    // Takes the subscriptions back (the hub's bridge lives as long as the process).
    ~WebMessageService();
    WebMessageService(const WebMessageService&) = delete;
    WebMessageService& operator=(const WebMessageService&) = delete;

    // Decodes and runs one page message, on the UI thread. Never fails: every failure is
    // logged as "unexpected message: " with the text, then the failure at Error level.
    Architecture::Async::Task<> DealWebMessage(std::string json);

    // Any thread; completes once every subscriber (the host page) has handed the call on.
    Architecture::Async::Task<> SendMsgToWeb(const std::string& action, Architecture::Event::Object payload = {}) const;
    // Asks the page to fetch the controllers' profiles again ("reqSyncProfile").
    Architecture::Async::Task<> ReqSyncProfile() const;

    // Calls every OnKeyChanged subscriber on the calling thread; nothing when there is none.
    void RaiseKeyChanged(const Models::KeyStateArgs& args) const { OnKeyChanged.Raise(args); }
    KeyChangedEvent OnKeyChanged;

    const std::shared_ptr<Services::SettingServices>& SettingServices() const { return settings_; }

    // Log uploads run one at a time; this many more requests wait their turn, and one that
    // comes while they wait is refused at once.
    static constexpr std::size_t MaxWaitingLogUploads = 3;
    // So do copies and pastes, which share the clipboard: a refused copy answers false, a
    // refused paste empty content.
    static constexpr std::size_t MaxWaitingClipboardRequests = 3;
    // An upload writes the controllers' dumps into the log at most this often; only one
    // that can be sent writes them at all.
    static constexpr std::chrono::minutes DumpInterval{1};

    // How "uploadLogs" makes its uploader, one per request; by default the real one.
    using LogUploaderFactory = std::function<std::shared_ptr<Architecture::Logger::ILogUploader>()>;
    void UseLogUploaders(LogUploaderFactory factory) { uploaders_ = std::move(factory); }

    // "[Web]" + message + " (" + url + ")", the page's texts made fit for the log
    // (UntrustedText::ForLog).
    static std::string FormatLogMessage(const Models::LogModel& model);
    // The configured store web address + "/detail/" + the product id.
    static std::string StoreWebPage();
    // The action names in table order, joined with ",".
    static std::string ActionNames();

private:
    using Task = Architecture::Async::Task<>;
    using Object = Architecture::Event::Object;
    struct Action {
        std::string_view name;
        Task (WebMessageService::*handler)(Object payload);
    };
    static const std::array<Action, 16>& Actions();

    WebMessageService(std::shared_ptr<Services::SettingServices> settings,
                      std::shared_ptr<Services::DeviceService> devices)
        : settings_(std::move(settings)), devices_(std::move(devices)) {}

    // The action handlers, named as their actions.
    Task helloFromAnothorSide(Object payload);
    Task openLink(Object payload);
    Task commonReq(Object payload);
    Task copyToClipboard(Object payload);
    Task pasteFromClipboard(Object payload);
    Task setLanguage(Object payload);
    Task openDevTool(Object payload);
    Task openLogFolder(Object payload);
    Task switchTheme(Object payload);
    Task setConfig(Object payload);
    Task loadConfig(Object payload);
    Task webViewLog(Object payload);
    Task redirectToLegacyApp(Object payload);
    Task exitApp(Object payload);
    Task uploadLogs(Object payload);
    Task switchDeveloperMode(Object payload);

    // Clipboard accesses, each handed to the main view's dispatcher. A clipboard held by
    // another application is tried again, up to `attempts` times.
    Architecture::Async::Task<bool> TrySetClipboardWithRetry(std::shared_ptr<const std::string> text,
                                                             std::int32_t attempts);
    Architecture::Async::Task<std::string> TryGetClipboardWithRetry(std::int32_t attempts);
    Task writeClipboard(std::shared_ptr<const std::string> text, std::int32_t attempt,
                        Architecture::Async::TaskCompletionSource<bool> completion);
    // The line of a copy's text, `original` when copied as it is.
    static void logCopy(const std::string& target, bool original);
    // Logs, at most once a second, that a request found the clipboard's line full.
    static void refuseClipboard(std::string_view action);
    // Sends a refused request's answer without the request waiting until the page takes
    // it, so that a flood of refused requests holds none of its messages meanwhile; a
    // failure to send it is logged.
    void answerRefusal(const std::string& action, Object payload) const;
    static Task sendLogged(Task sending);
    Task readClipboard(std::int32_t attempt, Architecture::Async::TaskCompletionSource<std::string> completion);

    // Has every connected controller write its dump into the log, one after the other,
    // unless they did so less than DumpInterval ago.
    Task PrepareLogForUpload();
    // The text the page is told for a failed upload; logs the failure's kind if `log`.
    static std::string describeUploadFailure(const std::exception_ptr& failure, bool log);

    // A failed page message's failure, fit for the log.
    static void logFailure(const std::exception_ptr& failure);

    std::shared_ptr<Services::SettingServices> settings_;
    std::shared_ptr<Services::DeviceService> devices_;
    LogUploaderFactory uploaders_;
    Architecture::Async::TurnQueue logUploadTurns_{MaxWaitingLogUploads};
    Architecture::Async::TurnQueue clipboardTurns_{MaxWaitingClipboardRequests};
    // When the controllers were last dumped for an upload, on the timer service's clock;
    // only the upload that holds the turn touches it.
    std::optional<std::chrono::nanoseconds> lastDumped_;
    Architecture::Event::SubscriptionToken webMessageReceived_ = 0;
    Architecture::Event::SubscriptionToken promptMsg_ = 0;
};

}  // namespace Dravin::Services
