#include "Platform/Browser/ChromiumCoreWebView2.h"

#include "Core/Architecture/Async/TimerService.h"
#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Base64.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/PageLog.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Platform/Browser/BrowserCommandLine.h"
#include "Platform/Browser/BrowserDisconnectedError.h"
#include "Platform/Browser/DevToolsError.h"
#include "Platform/Browser/PageShim.h"
#include "Platform/Storage/Clipboard.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace Dravin::Platform::Browser {

using Architecture::Async::Task;
using Architecture::Logger::Log;
using nlohmann::json;

namespace {

// Bringing the browser up takes a busy machine many seconds, at times more than 30; only one
// that never comes up is given up on.
constexpr auto startTimeout = std::chrono::minutes(1);
// A browser asked to close is gone in about 150 ms; one still there after this is killed.
constexpr auto exitGrace = std::chrono::milliseconds(2000);
// The pipe closes as the browser ends; its exit status follows a moment later.
constexpr auto reapBound = std::chrono::milliseconds(1000);
constexpr const char* scriptObjectGroup = "dravin-host-script";

bool isHostName(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

// The host (lower case, without user or port) and the path with its query of an
// absolute http(s) address; false for any other address.
bool splitHttpUrl(std::string_view url, std::string& host, std::string& path) {
    std::string_view rest;
    if (url.substr(0, 7) == "http://") {
        rest = url.substr(7);
    } else if (url.substr(0, 8) == "https://") {
        rest = url.substr(8);
    } else {
        return false;
    }
    auto authorityEnd = rest.find_first_of("/?#");
    auto authority = rest.substr(0, authorityEnd);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (auto colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);
    host = Architecture::Basic::AsciiText::ToLower(authority);
    path = authorityEnd == std::string_view::npos ? std::string("/") : std::string(rest.substr(authorityEnd));
    if (path.front() != '/') path.insert(0, "/");
    return true;
}

// An opaque origin shows as "://" in the DevTools protocol; the web writes it "null".
std::string originText(const std::string& origin) {
    return origin.empty() || origin == "://" ? std::string("null") : origin;
}

// WEBVIEW2_DEFAULT_BACKGROUND_COLOR as AARRGGBB (or RRGGBB) hex.
std::optional<json> backgroundColour() {
    const char* text = std::getenv("WEBVIEW2_DEFAULT_BACKGROUND_COLOR");
    if (text == nullptr || *text == '\0') return std::nullopt;
    std::string_view hex(text);
    if ((hex.size() != 8 && hex.size() != 6) ||
        !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); })) {
        Log::Warning("WEBVIEW2_DEFAULT_BACKGROUND_COLOR {Value} is not a colour in AARRGGBB form; ignored",
                     std::string(hex));
        return std::nullopt;
    }
    auto value = std::stoul(std::string(hex), nullptr, 16);
    unsigned alpha = hex.size() == 8 ? (value >> 24) & 0xFF : 0xFF;
    return json{{"r", (value >> 16) & 0xFF}, {"g", (value >> 8) & 0xFF}, {"b", value & 0xFF}, {"a", alpha / 255.0}};
}

template <typename T>
json parameter(const char* name, const T& value) {
    json params = json::object();
    params[name] = value;
    return params;
}

json attachParameters(const std::string& targetId) { return {{"targetId", targetId}, {"flatten", true}}; }

json evaluateParameters(std::string expression) {
    return {{"expression", std::move(expression)},
            {"returnByValue", true},
            {"silent", true},
            {"objectGroup", scriptObjectGroup}};
}

std::string textOf(const json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string firstPageTarget(const json& targets) {
    for (const auto& target : targets.value("targetInfos", json::array())) {
        if (textOf(target, "type") == "page") return textOf(target, "targetId");
    }
    return {};
}

// A command whose answer, or failure, nobody looks at: its failure is not reported.
void ignoreOutcome(const Task<json>& command) {
    command.State()->OnCompleted([command] { command.State()->MarkObserved(); });
}

std::string scriptResultText(const json& reply) {
    if (reply.contains("exceptionDetails")) return "null";
    auto result = reply.find("result");
    if (result == reply.end()) return "null";
    auto value = result->find("value");
    if (value == result->end()) return "null";
    return value->dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

Task<std::shared_ptr<ChromiumCoreWebView2>> ChromiumCoreWebView2::StartAsync(
    std::shared_ptr<AppModel::CoreDispatcher> dispatcher, std::shared_ptr<CoreWebView2Environment> environment) {
    const auto& options = environment->Options();
    BrowserCommandLine::Settings settings;
    settings.UserDataFolder = environment->UserDataFolder();
    settings.Headless = BrowserCommandLine::WantsHeadless(options.Headless.value_or(false));
    settings.RunningAsRoot = geteuid() == 0;
    settings.AdditionalArguments = options.AdditionalBrowserArguments;
    if (const char* extra = std::getenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS")) settings.EnvironmentArguments = extra;

    std::error_code error;
    std::filesystem::create_directories(settings.UserDataFolder, error);
    if (error) {
        throw std::runtime_error("cannot create the browser profile folder " + settings.UserDataFolder.string() + ": " +
                                 error.message());
    }
    auto errorLog = settings.UserDataFolder / "chromium-stderr.log";
    // Chromium keeps its crash reports under the user's own browser folder whatever profile
    // it is given, and Debian's ignores --crash-dumps-dir: they go with the profile.
    const auto crashReports = settings.UserDataFolder / "Crash Reports";
    auto process = BrowserProcess::Start(environment->BrowserExecutable(), BrowserCommandLine::Build(settings),
                                         errorLog, {{"BREAKPAD_DUMP_LOCATION", crashReports.string()}});
    Log::Information("Browser {Executable} {Version} started (pid {Pid}, {Mode})",
                     environment->BrowserExecutable().string(), environment->BrowserVersionString(),
                     static_cast<int>(process->Pid()), settings.Headless ? "headless" : "window");

    std::shared_ptr<ChromiumCoreWebView2> self(
        new ChromiumCoreWebView2(dispatcher, settings.Headless, std::move(process)));
    self->subscribe();
    self->client_->Start();

    // A browser that never answers must not hold the caller for good.
    auto timers = Architecture::Async::TimerService::Current();
    auto timeout = timers->Schedule(startTimeout, [client = std::weak_ptr<DevToolsClient>(self->client_)] {
        if (auto open = client.lock()) open->Close();
    });
    std::exception_ptr failure;
    try {
        co_await self->attachAsync();
    } catch (const BrowserDisconnectedError& disconnected) {
        failure = std::make_exception_ptr(
            std::runtime_error("the browser did not come up: " + std::string(disconnected.what()) + " (see " +
                               errorLog.string() + "; is another instance using the same profile folder?)"));
    }
    timers->Cancel(timeout);
    if (failure) std::rethrow_exception(failure);
    self->clipboard_ = std::make_shared<ChromiumClipboard>(self->client_, self->session_, self->headless_);
    Storage::Clipboard::ProvideSystemClipboard(self->clipboard_);
    co_return self;
}

ChromiumCoreWebView2::ChromiumCoreWebView2(std::shared_ptr<AppModel::CoreDispatcher> dispatcher, bool headless,
                                           std::unique_ptr<BrowserProcess> process)
    : dispatcher_(std::move(dispatcher)),
      headless_(headless),
      client_(DevToolsClient::Create(dispatcher_->IoContext(), process->TakeCommandFd(), process->TakeEventFd())),
      window_(client_, headless),
      process_(std::move(process)) {
    Settings().SetChangedHandler([this](std::string_view name) {
        if (name == "IsScriptEnabled" && !session_.empty()) {
            client_->Post("Emulation.setScriptExecutionDisabled", {{"value", !Settings().IsScriptEnabled()}}, session_);
        }
    });
}

ChromiumCoreWebView2::~ChromiumCoreWebView2() {
    client_->CloseWith("Browser.close", exitGrace);
    // Nobody waits for the browser to end.
    if (process_) std::thread([process = std::move(process_)] { process->Terminate(exitGrace); }).detach();
}

Task<> ChromiumCoreWebView2::CloseAsync() {
    closing_.store(true);
    // Written at once: the caller may be the UI thread, held until the process ends, and
    // a browser that is only killed loses what its page has just stored.
    client_->CloseWith("Browser.close", exitGrace);
    auto process = takeProcess();
    if (!process) return Task<>::CompletedTask();
    return Task<>::Run([process] { process->Terminate(exitGrace); });
}

std::shared_ptr<BrowserProcess> ChromiumCoreWebView2::takeProcess() {
    std::lock_guard lock(mutex_);
    return std::move(process_);
}

void ChromiumCoreWebView2::subscribe() {
    // Handlers hold the core weakly: the client's pending reads outlive it.
    auto on = [this](const std::string& method, void (ChromiumCoreWebView2::*handler)(const DevToolsEvent&)) {
        client_->OnEvent(method, [weak = weak_from_this(), handler](const DevToolsEvent& event) {
            if (auto self = weak.lock()) ((*self).*handler)(event);
        });
    };
    on("Fetch.requestPaused", &ChromiumCoreWebView2::onRequestPaused);
    on("Runtime.bindingCalled", &ChromiumCoreWebView2::onBindingCalled);
    on("Runtime.executionContextCreated", &ChromiumCoreWebView2::onContextCreated);
    on("Runtime.executionContextDestroyed", &ChromiumCoreWebView2::onContextDestroyed);
    on("Runtime.executionContextsCleared", &ChromiumCoreWebView2::onContextsCleared);
    on("Target.targetCreated", &ChromiumCoreWebView2::onTargetCreated);
    on("Target.targetInfoChanged", &ChromiumCoreWebView2::onTargetInfoChanged);
    on("Target.attachedToTarget", &ChromiumCoreWebView2::onAttachedToTarget);
    on("Target.detachedFromTarget", &ChromiumCoreWebView2::onDetachedFromTarget);
    on("Target.targetDestroyed", &ChromiumCoreWebView2::onTargetDestroyed);
    on("Target.targetCrashed", &ChromiumCoreWebView2::onTargetCrashed);
    on("Page.frameNavigated", &ChromiumCoreWebView2::onFrameNavigated);
    on("Page.navigatedWithinDocument", &ChromiumCoreWebView2::onNavigatedWithinDocument);
    on("Network.responseReceived", &ChromiumCoreWebView2::onResponseReceived);
    on("Network.loadingFailed", &ChromiumCoreWebView2::onLoadingFailed);
    on("Page.lifecycleEvent", &ChromiumCoreWebView2::onLifecycleEvent);
    client_->OnClosed([weak = weak_from_this()](const std::string& reason) {
        if (auto self = weak.lock()) (void)self->onBrowserGone(reason);  // logs what it finds
    });
}

// Parameters are built outside the coroutines: g++ 12 cannot take braced JSON literals
// inside a coroutine body.
Task<> ChromiumCoreWebView2::attachAsync() {
    auto self = shared_from_this();
    co_await client_->SendCommand("Target.setDiscoverTargets", parameter("discover", true));
    // The browser announces the targets it has before it answers; the first page may
    // also appear a moment after.
    targetId_ = announcedPage_;
    while (targetId_.empty()) {
        targetId_ = firstPageTarget(co_await client_->SendCommand("Target.getTargets"));
        if (!targetId_.empty()) break;
        co_await Task<>::Delay(std::chrono::milliseconds(50));
    }
    // Asked together with the attachment: the window needs only the target.
    auto attached = client_->SendCommand("Target.attachToTarget", attachParameters(targetId_));
    auto window = client_->SendCommand("Browser.getWindowForTarget", parameter("targetId", targetId_));
    ignoreOutcome(window);
    session_ = textOf(co_await attached, "sessionId");
    // Sent together, not one after the other's answer; every answer is looked at, and the
    // first failure in their order fails the start.
    auto prepared = prepareSession(session_, true);
    auto all = Task<>::WhenAll(std::vector<Task<>>(prepared.begin(), prepared.end()));
    co_await all;
    // Without a window id the window cannot go full screen; the page works all the same.
    try {
        window_.SetWindowId((co_await window).value("windowId", std::int64_t{0}));
    } catch (const DevToolsError& failure) {
        Log::Warning("The browser window is not known: {Failure}", failure);
    }
}

std::vector<Task<json>> ChromiumCoreWebView2::prepareSession(const std::string& sessionId, bool top) {
    std::vector<Task<json>> steps;
    auto send = [&](std::string_view method, json params = json::object()) {
        steps.push_back(client_->SendCommand(method, std::move(params), sessionId));
    };
    send("Page.enable");
    if (top) {
        send("Page.setLifecycleEventsEnabled", {{"enabled", true}});
        send("Network.enable");
        // Before the page's first focus report.
        if (headless_) send("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
        send("Runtime.addBinding", {{"name", PageShim::FocusBinding}});
        if (auto colour = backgroundColour()) send("Emulation.setDefaultBackgroundColorOverride", {{"color", *colour}});
    }
    send("Runtime.addBinding", {{"name", PageShim::PostBinding}});
    // Also into the document that exists already: a frame held at its start may have
    // created its first document (a srcdoc) before the script was registered.
    send("Page.addScriptToEvaluateOnNewDocument", {{"source", PageShim::Script()}, {"runImmediately", true}});
    send("Fetch.enable", {{"patterns", fetchPatterns(top)}});
    // Frames of other sites get sessions of their own, held before their first script.
    send("Target.setAutoAttach",
         {{"autoAttach", true},
          {"waitForDebuggerOnStart", true},
          {"flatten", true},
          {"filter", json::array({{{"type", "iframe"}, {"exclude", false}}, {{"exclude", true}}})}});
    send("Runtime.enable");
    if (!top) send("Runtime.runIfWaitingForDebugger");
    return steps;
}

json ChromiumCoreWebView2::fetchPatterns(bool top) const {
    json patterns = json::array();
    // Every top-level document request passes NavigationStarting.
    if (top) patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}});
    std::lock_guard lock(mutex_);
    for (const auto& [host, mapping] : mappings_) {
        for (const char* scheme : {"http://", "https://"}) {
            patterns.push_back({{"urlPattern", std::string(scheme) + host + "/*"}, {"requestStage", "Request"}});
        }
    }
    return patterns;
}

void ChromiumCoreWebView2::updateFetchPatterns() {
    if (session_.empty()) return;
    client_->Post("Fetch.enable", {{"patterns", fetchPatterns(true)}}, session_);
    auto children = fetchPatterns(false);
    for (const auto& child : childSessions_) client_->Post("Fetch.enable", {{"patterns", children}}, child);
}

void ChromiumCoreWebView2::SetVirtualHostNameToFolderMapping(const std::string& hostName,
                                                             const std::filesystem::path& folderPath,
                                                             CoreWebView2HostResourceAccessKind accessKind) {
    auto host = Architecture::Basic::AsciiText::ToLower(hostName);
    if (!isHostName(host))
        throw std::invalid_argument("\"" + hostName + "\" is not a host name for a virtual host mapping");
    auto folder = std::make_shared<const VirtualHostFolder>(folderPath);
    {
        std::lock_guard lock(mutex_);
        mappings_[host] = Mapping{std::move(folder), accessKind};
    }
    Log::Debug("Virtual host {Host} serves {Folder}", host, folderPath.string());
    updateFetchPatterns();
}

void ChromiumCoreWebView2::ClearVirtualHostNameToFolderMapping(const std::string& hostName) {
    {
        std::lock_guard lock(mutex_);
        mappings_.erase(Architecture::Basic::AsciiText::ToLower(hostName));
    }
    updateFetchPatterns();
}

void ChromiumCoreWebView2::Navigate(const std::string& uri) {
    client_->Post("Page.navigate", {{"url", uri}}, session_);
}

std::string ChromiumCoreWebView2::Source() const {
    std::lock_guard lock(mutex_);
    return source_;
}

Task<std::string> ChromiumCoreWebView2::ExecuteScriptAsync(std::string javaScript) {
    Architecture::Async::TaskCompletionSource<std::string> result;
    auto task = result.GetTask();
    // Finished on the pipe's thread as the answer is read: live input frees its place in
    // the page's window without waiting for a turn of the UI thread. The call may outlive
    // this object.
    client_->SendCommand(
        "Runtime.evaluate", evaluateParameters(std::move(javaScript)), session_,
        [result = std::move(result), weak = weak_from_this()](json* reply, const std::exception_ptr& failure) mutable {
            try {
                if (reply == nullptr) std::rethrow_exception(failure);
                // A thrown error is held by the browser for inspection; let it go (a browser
                // whose core is gone is being closed).
                if (const auto self = reply->contains("exceptionDetails") ? weak.lock() : nullptr) {
                    self->client_->Post("Runtime.releaseObjectGroup", parameter("objectGroup", scriptObjectGroup),
                                        self->session_);
                }
                result.TrySetResult(scriptResultText(*reply));
            } catch (const DevToolsError&) {
                // A value that cannot be returned, or a document going away under the script.
                result.TrySetResult(std::string("null"));
            } catch (const BrowserDisconnectedError&) {
                // Calls still under way when the browser dies fail at that moment, dozens of
                // them under live input: they are expected, so they are counted into the line
                // that tells of the browser's end rather than reported one by one. A caller
                // that waits still sees the failure.
                result.GetTask().State()->MarkObserved();
                if (const auto self = weak.lock()) self->droppedScriptCalls_.fetch_add(1);
                result.TrySetException(std::current_exception());
            } catch (...) {
                result.TrySetException(std::current_exception());
            }
        });
    return task;
}

void ChromiumCoreWebView2::OpenDevToolsWindow() {
    if (!Settings().AreDevToolsEnabled()) {
        Log::Information("Developer tools not opened: they are disabled in the browser settings");
        return;
    }
    client_->Post("Target.openDevTools", {{"targetId", targetId_}});
}

void ChromiumCoreWebView2::onRequestPaused(const DevToolsEvent& event) {
    const auto& params = event.Params;
    const std::string requestId = params.value("requestId", "");
    const auto& request = params.value("request", json::object());
    const std::string url = request.value("url", "");

    if (isTop(event) && params.value("resourceType", "") == "Document" && params.value("frameId", "") == targetId_) {
        auto loaderId = params.value("networkId", requestId);
        auto& navigation = navigationFor(loaderId);
        CoreWebView2NavigationStartingEventArgs args(url, navigation.id, navigation.requested);
        navigation.requested = true;
        NavigationStarting.Raise(args);
        if (args.Cancel()) {
            client_->Post("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, event.SessionId);
            complete(loaderId, false, 0, CoreWebView2WebErrorStatus::OperationCanceled);
            return;
        }
    }

    std::string host;
    std::string path;
    std::optional<Mapping> mapping;
    if (splitHttpUrl(url, host, path)) {
        std::lock_guard lock(mutex_);
        if (auto found = mappings_.find(host); found != mappings_.end()) mapping = found->second;
    }
    if (mapping) {
        fulfil(event, *mapping, path);
    } else {
        client_->Post("Fetch.continueRequest", {{"requestId", requestId}}, event.SessionId);
    }
}

void ChromiumCoreWebView2::fulfil(const DevToolsEvent& event, const Mapping& mapping, const std::string& path) {
    const auto& request = event.Params.value("request", json::object());
    const std::string method = request.value("method", "GET");
    VirtualHostFolder::Response response;
    if (method == "GET" || method == "HEAD") {
        response = mapping.folder->Serve(path, method == "GET");
    } else {
        response.StatusCode = 405;
        response.ReasonPhrase = "Method Not Allowed";
    }
    json headers = json::array({{{"name", "Content-Type"}, {"value", response.ContentType}},
                                {{"name", "Cache-Control"}, {"value", "no-cache"}}});
    if (mapping.accessKind == CoreWebView2HostResourceAccessKind::Allow) {
        headers.push_back({{"name", "Access-Control-Allow-Origin"}, {"value", "*"}});
    }
    // The page may ask for any address of its host, as often as it likes.
    if (response.StatusCode != 200 && Architecture::Logger::RepeatedLines::Admit(
                                          "Virtual host request refused", Architecture::Logger::LogEventLevel::Debug)) {
        Architecture::Logger::PageLog::Debug("Virtual host request {Url} answered {Status}",
                                             Architecture::Logger::UntrustedText::ForLog(request.value("url", "")),
                                             response.StatusCode);
    }
    client_->Post("Fetch.fulfillRequest",
                  {{"requestId", event.Params.value("requestId", "")},
                   {"responseCode", response.StatusCode},
                   {"responsePhrase", response.ReasonPhrase},
                   {"responseHeaders", std::move(headers)},
                   {"body", Architecture::Basic::Base64::Encode(response.Body)}},
                  event.SessionId);
}

void ChromiumCoreWebView2::onContextCreated(const DevToolsEvent& event) {
    const auto& context = event.Params.value("context", json::object());
    const auto& aux = context.value("auxData", json::object());
    contexts_[{std::string(event.SessionId), context.value("id", 0)}] =
        Context{originText(context.value("origin", "")), aux.value("frameId", "")};
}

void ChromiumCoreWebView2::onContextDestroyed(const DevToolsEvent& event) {
    contexts_.erase({std::string(event.SessionId), event.Params.value("executionContextId", 0)});
}

void ChromiumCoreWebView2::onContextsCleared(const DevToolsEvent& event) {
    std::string session(event.SessionId);
    std::erase_if(contexts_, [&](const auto& entry) { return entry.first.first == session; });
}

void ChromiumCoreWebView2::onBindingCalled(const DevToolsEvent& event) {
    const std::string name = event.Params.value("name", "");
    auto context = contexts_.find({std::string(event.SessionId), event.Params.value("executionContextId", 0)});
    if (name == PageShim::PostBinding) {
        // A context not (or no longer) known has no origin to vouch for it.
        std::string origin = context != contexts_.end() ? context->second.origin : std::string("null");
        WebMessageReceived.Raise(
            CoreWebView2WebMessageReceivedEventArgs(event.Params.value("payload", ""), std::move(origin)));
    } else if (name == PageShim::FocusBinding && isTop(event) && context != contexts_.end() &&
               context->second.frameId == targetId_) {
        window_.ReportFocus(event.Params.value("payload", "") == "active");
    }
}

void ChromiumCoreWebView2::onTargetCreated(const DevToolsEvent& event) {
    const auto& target = event.Params.value("targetInfo", json::object());
    if (textOf(target, "type") != "page") return;
    const std::string id = textOf(target, "targetId");
    if (announcedPage_.empty()) announcedPage_ = id;
    // The embedded control shows its page alone: a tab or window that the browser's own keys
    // open (no page opened it) would give the user a browser to go anywhere in. Developer
    // tools are pages too.
    if (targetId_.empty() || id == targetId_ || target.contains("openerId") ||
        textOf(target, "url").starts_with("devtools://")) {
        return;
    }
    foreignPages_.insert(id);
    Log::Information("Browser window of {Url} closed: only the application's window is shown",
                     Architecture::Logger::UntrustedText::ForLog(textOf(target, "url")));
    client_->Post("Target.closeTarget", parameter("targetId", id));
}

// A close can be lost on a new tab, seemingly one that reaches it while its first navigation
// replaces its frame (a window stayed open once under load): asked again whenever the tab
// changes, until it is gone.
void ChromiumCoreWebView2::onTargetInfoChanged(const DevToolsEvent& event) {
    const auto& target = event.Params.value("targetInfo", json::object());
    const std::string id = textOf(target, "targetId");
    if (id == targetId_ && !targetId_.empty()) {
        forgetStart(textOf(target, "url"));
        return;
    }
    if (!foreignPages_.contains(id)) return;
    // It may be gone by the time the browser reads this.
    auto closed = client_->SendCommand("Target.closeTarget", parameter("targetId", id));
    ignoreOutcome(closed);
}

// The blank document the browser starts with stays behind the first page in the window's
// history, where the back key or mouse button would take the window, empty, away from the
// page. Cleared once the browser has that page: the browser tells of a target's new address
// only once it has taken the navigation into its history, while the page's own news of it may
// come before.
void ChromiumCoreWebView2::forgetStart(const std::string& url) {
    if (startForgotten_ || !(url.starts_with("http://") || url.starts_with("https://"))) return;
    startForgotten_ = true;
    client_->Post("Page.resetNavigationHistory", json::object(), session_);
}

void ChromiumCoreWebView2::onAttachedToTarget(const DevToolsEvent& event) {
    // Our own attachment to the page comes without a parent session.
    if (event.SessionId.empty()) return;
    if (!isTop(event) && !childSessions_.contains(std::string(event.SessionId))) return;
    const std::string child = event.Params.value("sessionId", "");
    childSessions_.insert(child);
    // Not waited for: the frame is held until its session is prepared.
    for (const auto& step : prepareSession(child, false)) ignoreOutcome(step);
}

void ChromiumCoreWebView2::onDetachedFromTarget(const DevToolsEvent& event) {
    const std::string session = event.Params.value("sessionId", "");
    if (session == session_) {
        onClosed("the page was detached");
        return;
    }
    dropSession(session);
}

void ChromiumCoreWebView2::dropSession(const std::string& sessionId) {
    if (childSessions_.erase(sessionId) == 0) return;
    std::erase_if(contexts_, [&](const auto& entry) { return entry.first.first == sessionId; });
}

void ChromiumCoreWebView2::onTargetDestroyed(const DevToolsEvent& event) {
    const std::string id = event.Params.value("targetId", "");
    foreignPages_.erase(id);
    if (id == targetId_) onClosed("the page was closed");
}

void ChromiumCoreWebView2::onTargetCrashed(const DevToolsEvent& event) {
    if (event.Params.value("targetId", "") != targetId_) return;
    const std::string status = event.Params.value("status", "");
    Log::Error("The page's renderer ended ({Status})", status);
    // As a browser's end is: whoever started the program may not look in the log.
    std::cerr << program_invocation_short_name << ": The page's renderer ended (" << status << ")" << std::endl;
    ProcessFailed.Raise(CoreWebView2ProcessFailedKind::RenderProcessExited);
}

void ChromiumCoreWebView2::onFrameNavigated(const DevToolsEvent& event) {
    const auto& frame = event.Params.value("frame", json::object());
    if (!isTop(event) || frame.contains("parentId")) return;
    std::lock_guard lock(mutex_);
    source_ = frame.value("url", "") + frame.value("urlFragment", "");
}

void ChromiumCoreWebView2::onNavigatedWithinDocument(const DevToolsEvent& event) {
    if (!isTop(event) || event.Params.value("frameId", "") != targetId_) return;
    std::lock_guard lock(mutex_);
    source_ = event.Params.value("url", "");
}

void ChromiumCoreWebView2::onResponseReceived(const DevToolsEvent& event) {
    const auto& params = event.Params;
    if (!isTop(event) || params.value("type", "") != "Document" || params.value("frameId", "") != targetId_) return;
    navigationFor(params.value("loaderId", "")).status = params.value("response", json::object()).value("status", 0);
}

void ChromiumCoreWebView2::onLoadingFailed(const DevToolsEvent& event) {
    const auto& params = event.Params;
    if (!isTop(event) || params.value("type", "") != "Document") return;
    // Only a navigation of the top frame is known by its loader here.
    const std::string loaderId = params.value("requestId", "");
    auto found = navigations_.find(loaderId);
    if (found == navigations_.end()) return;
    complete(loaderId, false, found->second.status,
             params.value("canceled", false) ? CoreWebView2WebErrorStatus::OperationCanceled
                                             : CoreWebView2WebErrorStatus::ConnectionAborted);
}

void ChromiumCoreWebView2::onLifecycleEvent(const DevToolsEvent& event) {
    const auto& params = event.Params;
    if (!isTop(event) || params.value("name", "") != "load" || params.value("frameId", "") != targetId_) return;
    const std::string loaderId = params.value("loaderId", "");
    int status = navigationFor(loaderId).status;
    complete(loaderId, status < 400, status, CoreWebView2WebErrorStatus::Unknown);
}

ChromiumCoreWebView2::Navigation& ChromiumCoreWebView2::navigationFor(const std::string& loaderId) {
    auto& navigation = navigations_[loaderId];
    if (navigation.id == 0) navigation.id = ++lastNavigationId_;
    return navigation;
}

void ChromiumCoreWebView2::complete(const std::string& loaderId, bool success, int status,
                                    CoreWebView2WebErrorStatus error) {
    auto found = navigations_.find(loaderId);
    if (found == navigations_.end()) return;
    CoreWebView2NavigationCompletedEventArgs args{found->second.id, success, status, error};
    // The browser's own blank start asks for no document: only a page that was asked for is up.
    const bool pageLoaded = success && found->second.requested;
    navigations_.erase(found);
    if (pageLoaded && headless_ && !std::exchange(toldPageUp_, true)) {
        // Without a window nothing else shows whoever started the program that it runs.
        std::cerr << "dravin: the page is up, headless (no window); end the program with Ctrl-C" << std::endl;
    }
    NavigationCompleted.Raise(args);
}

void ChromiumCoreWebView2::onClosed(const std::string& reason) {
    if (closed_ || closing_.load()) return;
    closed_ = true;
    Log::Information("Browser window closed: {Reason}", reason);
    window_.ReportClosed();
}

Task<> ChromiumCoreWebView2::onBrowserGone(std::string reason) {
    if (closed_ || closing_.load()) co_return;
    closed_ = true;
    auto self = shared_from_this();
    std::shared_ptr<BrowserProcess> process;
    {
        std::lock_guard lock(mutex_);
        process = process_;
    }
    std::string status = "status unknown";
    if (process) {
        auto reaping = Task<>::Run([process] {
            if (const auto ended = process->WaitForExit(reapBound)) return BrowserProcess::DescribeStatus(*ended);
            process->Terminate(std::chrono::milliseconds(0));
            return std::string("still running without its pipe, killed");
        });
        status = co_await reaping;
    }
    // The calls that the pipe's end failed finish in handlers queued on the UI thread before
    // this one, which may not have waited at all: they are counted once those have run.
    auto counted = dispatcher_->RunAsync(AppModel::CoreDispatcherPriority::Normal, [] {});
    co_await counted;
    std::string cause = "The browser process ended unexpectedly (" + status + "): " + reason;
    if (const auto dropped = droppedScriptCalls_.load(); dropped > 0) {
        cause += "; " + std::to_string(dropped) +
                 (dropped == 1 ? " script call in flight was dropped" : " script calls in flight were dropped");
    }
    Log::Error("{Cause}", cause);
    // Standard error says it too, as for the program's other ends that it did not choose:
    // whoever started it may not look in the log.
    std::cerr << program_invocation_short_name << ": " << cause << std::endl;
    ProcessFailed.Raise(CoreWebView2ProcessFailedKind::BrowserProcessExited);
}

}  // namespace Dravin::Platform::Browser
