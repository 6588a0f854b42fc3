#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Browser/BrowserProcess.h"
#include "Platform/Browser/ChromiumBrowserWindow.h"
#include "Platform/Browser/ChromiumClipboard.h"
#include "Platform/Browser/CoreWebView2.h"
#include "Platform/Browser/CoreWebView2Environment.h"
#include "Platform/Browser/DevToolsClient.h"
#include "Platform/Browser/VirtualHostFolder.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace Dravin::Platform::Browser {

// The browser core on a Chromium process driven over its DevTools pipe. The pipe's
// answers and events are handled on the UI dispatcher's io_context, so every event
// arrives on the UI thread; reading and writing the pipe are done on a thread of their
// own.
//
// The page target gets one flattened session; frames of other sites (out-of-process
// frames) are attached as child sessions and prepared the same way, so that every frame
// has the postMessage shim and the virtual hosts. Requests to a virtual host are paused
// and answered from its folder; top-level document requests are paused too, for
// NavigationStarting.
class ChromiumCoreWebView2 final : public CoreWebView2, public std::enable_shared_from_this<ChromiumCoreWebView2> {
public:
    // Starts the browser of `environment` and completes once its page is prepared.
    static Architecture::Async::Task<std::shared_ptr<ChromiumCoreWebView2>> StartAsync(
        std::shared_ptr<AppModel::CoreDispatcher> dispatcher, std::shared_ptr<CoreWebView2Environment> environment);

    // Asks the browser to close, which lets it keep what the page stored, and completes
    // once its process is gone; a browser still there after a short while is killed. The
    // request is written before this returns, from any thread, the UI thread included.
    // The core is of no use afterwards.
    Architecture::Async::Task<> CloseAsync();

    // Without CloseAsync: asks the browser to close, without waiting for it.
    ~ChromiumCoreWebView2() override;

    void SetVirtualHostNameToFolderMapping(const std::string& hostName, const std::filesystem::path& folderPath,
                                           CoreWebView2HostResourceAccessKind accessKind) override;
    void ClearVirtualHostNameToFolderMapping(const std::string& hostName) override;
    void Navigate(const std::string& uri) override;
    std::string Source() const override;
    Architecture::Async::Task<std::string> ExecuteScriptAsync(std::string javaScript) override;
    void OpenDevToolsWindow() override;
    BrowserWindow& Window() override { return window_; }

    bool IsHeadless() const { return headless_; }

private:
    struct Mapping {
        std::shared_ptr<const VirtualHostFolder> folder;
        CoreWebView2HostResourceAccessKind accessKind;
    };
    struct Context {
        std::string origin;
        std::string frameId;
    };
    struct Navigation {
        std::uint64_t id = 0;
        int status = 0;
        bool requested = false;
    };

    ChromiumCoreWebView2(std::shared_ptr<AppModel::CoreDispatcher> dispatcher, bool headless,
                         std::unique_ptr<BrowserProcess> process);

    Architecture::Async::Task<> attachAsync();
    std::vector<Architecture::Async::Task<nlohmann::json>> prepareSession(const std::string& sessionId, bool top);
    nlohmann::json fetchPatterns(bool top) const;
    void updateFetchPatterns();
    void subscribe();

    void onRequestPaused(const DevToolsEvent& event);
    void fulfil(const DevToolsEvent& event, const Mapping& mapping, const std::string& path);
    void onBindingCalled(const DevToolsEvent& event);
    void onContextCreated(const DevToolsEvent& event);
    void onContextDestroyed(const DevToolsEvent& event);
    void onContextsCleared(const DevToolsEvent& event);
    void onTargetCreated(const DevToolsEvent& event);
    void onAttachedToTarget(const DevToolsEvent& event);
    void onDetachedFromTarget(const DevToolsEvent& event);
    void onTargetInfoChanged(const DevToolsEvent& event);
    void forgetStart(const std::string& url);
    void onTargetDestroyed(const DevToolsEvent& event);
    void onTargetCrashed(const DevToolsEvent& event);
    void onFrameNavigated(const DevToolsEvent& event);
    void onNavigatedWithinDocument(const DevToolsEvent& event);
    void onResponseReceived(const DevToolsEvent& event);
    void onLoadingFailed(const DevToolsEvent& event);
    void onLifecycleEvent(const DevToolsEvent& event);
    void onClosed(const std::string& reason);
    Architecture::Async::Task<> onBrowserGone(std::string reason);
    void dropSession(const std::string& sessionId);
    std::shared_ptr<BrowserProcess> takeProcess();

    Navigation& navigationFor(const std::string& loaderId);
    void complete(const std::string& loaderId, bool success, int status, CoreWebView2WebErrorStatus error);
    bool isTop(const DevToolsEvent& event) const { return event.SessionId == session_; }

    std::shared_ptr<AppModel::CoreDispatcher> dispatcher_;
    bool headless_;
    std::shared_ptr<DevToolsClient> client_;
    ChromiumBrowserWindow window_;
    // The system clipboard while this browser lives.
    std::shared_ptr<ChromiumClipboard> clipboard_;

    // Set while starting, read-only afterwards.
    std::string targetId_;
    std::string session_;

    // UI thread only.
    std::string announcedPage_;           // the first page the browser told of
    std::set<std::string> foreignPages_;  // the browser's own tabs asked to close, until gone
    std::set<std::string> childSessions_;
    std::map<std::pair<std::string, int>, Context> contexts_;
    std::unordered_map<std::string, Navigation> navigations_;
    std::uint64_t lastNavigationId_ = 0;
    bool closed_ = false;
    bool toldPageUp_ = false;
    bool startForgotten_ = false;  // the browser's blank start is out of the page's history

    // Set by CloseAsync on any thread: what the closing browser reports is not news.
    std::atomic<bool> closing_{false};
    // Script calls that failed because the browser was gone; told with the browser's end.
    std::atomic<std::size_t> droppedScriptCalls_{0};

    mutable std::mutex mutex_;  // guards what follows
    std::map<std::string, Mapping> mappings_;
    std::string source_ = "about:blank";
    std::shared_ptr<BrowserProcess> process_;
};

}  // namespace Dravin::Platform::Browser
