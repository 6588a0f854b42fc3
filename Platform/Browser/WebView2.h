#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/Browser/CoreWebView2.h"
#include "Platform/Browser/FocusState.h"

#include <memory>
#include <string>

namespace Dravin::Platform::AppModel {
class CoreDispatcher;
}

namespace Dravin::Platform::Browser {

// The browser control of the host page. Its core exists once EnsureCoreWebView2Async has
// completed; the control uses the runtime that the environment variables choose. Used on
// the UI thread.
class WebView2 {
public:
    // The platform's browser control, serving its core on the dispatcher's thread.
    static std::shared_ptr<WebView2> Create(std::shared_ptr<AppModel::CoreDispatcher> dispatcher);

    virtual ~WebView2() = default;

    // Starts the browser once; later calls return the same task. Fails when no browser
    // runtime works or the browser does not answer.
    virtual Architecture::Async::Task<> EnsureCoreWebView2Async() = 0;

    // Null until EnsureCoreWebView2Async has completed.
    virtual std::shared_ptr<Browser::CoreWebView2> CoreWebView2() const = 0;

    // Navigates the core, or, before it exists, once it does.
    virtual void Source(const std::string& uri) = 0;
    virtual std::string Source() const = 0;

    // Ends the browser and completes once its process is gone.
    virtual Architecture::Async::Task<> CloseAsync() = 0;

    // The control's look and focus inside the window are recorded: the page fills the
    // browser's window whatever they are.
    double Opacity() const { return opacity_; }
    void Opacity(double value) { opacity_ = value; }
    bool Focus(FocusState state) {
        focusState_ = state;
        return true;
    }
    FocusState LastFocusState() const { return focusState_; }

    // Raised on the UI thread once the core exists.
    Architecture::Event::TypedEvent<> CoreWebView2Initialized;

private:
    double opacity_ = 1.0;
    FocusState focusState_ = FocusState::Unfocused;
};

}  // namespace Dravin::Platform::Browser
