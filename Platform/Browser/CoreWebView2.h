#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/Browser/BrowserWindow.h"
#include "Platform/Browser/CoreWebView2HostResourceAccessKind.h"
#include "Platform/Browser/CoreWebView2NavigationCompletedEventArgs.h"
#include "Platform/Browser/CoreWebView2NavigationStartingEventArgs.h"
#include "Platform/Browser/CoreWebView2ProcessFailedKind.h"
#include "Platform/Browser/CoreWebView2Settings.h"
#include "Platform/Browser/CoreWebView2WebMessageReceivedEventArgs.h"

#include <filesystem>
#include <string>

namespace Dravin::Platform::Browser {

// The browser core behind the control: the page, its settings and its window. Called on
// the UI thread, except ExecuteScriptAsync, which may be called from any thread. Events
// are raised on the UI thread.
class CoreWebView2 {
public:
    virtual ~CoreWebView2() = default;

    // Serves `folderPath` as http://<hostName>/ and https://<hostName>/. Throws
    // std::invalid_argument for a host name that is not one, or a folder that does not
    // exist. A host under ".localhost" is a secure context.
    virtual void SetVirtualHostNameToFolderMapping(const std::string& hostName, const std::filesystem::path& folderPath,
                                                   CoreWebView2HostResourceAccessKind accessKind) = 0;
    virtual void ClearVirtualHostNameToFolderMapping(const std::string& hostName) = 0;

    // Starts a top-level navigation; NavigationStarting and NavigationCompleted follow.
    virtual void Navigate(const std::string& uri) = 0;

    // The address of the top-level document.
    virtual std::string Source() const = 0;

    // Hands the script to the page's top document, behind every script handed earlier,
    // and returns at once. The task gives the script's value as JSON text: "null" for
    // undefined, for what JSON cannot hold, and when the script threw (a page-side error
    // is not a failure). It fails only when the browser is gone. The task may complete on
    // any thread; a coroutine that awaits it goes on in its own context.
    virtual Architecture::Async::Task<std::string> ExecuteScriptAsync(std::string javaScript) = 0;

    // Opens the developer tools in a window of their own (never over a TCP port); does
    // nothing while Settings().AreDevToolsEnabled() is false.
    virtual void OpenDevToolsWindow() = 0;

    virtual BrowserWindow& Window() = 0;

    CoreWebView2Settings& Settings() { return settings_; }

    Architecture::Event::TypedEvent<CoreWebView2NavigationStartingEventArgs&> NavigationStarting;
    Architecture::Event::TypedEvent<const CoreWebView2NavigationCompletedEventArgs&> NavigationCompleted;
    Architecture::Event::TypedEvent<const CoreWebView2WebMessageReceivedEventArgs&> WebMessageReceived;
    Architecture::Event::TypedEvent<CoreWebView2ProcessFailedKind> ProcessFailed;

private:
    CoreWebView2Settings settings_;
};

}  // namespace Dravin::Platform::Browser
