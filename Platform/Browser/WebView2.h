#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/Browser/CoreWebView2.h"
#include "Platform/Browser/FocusState.h"
#include "Platform/Browser/TypedEvent.h"

#include <memory>
#include <string>

namespace Dravin::Platform::Browser {

// The browser control of the host page. Its core exists once EnsureCoreWebView2Async has
// completed; the control uses the runtime that the environment variables choose. Used on
// the UI thread.
class WebView2 {
public:
    virtual ~WebView2() = default;

    // Starts the browser once; later calls return the same task. Fails when no browser
    // runtime works or the browser does not answer.
    virtual Architecture::Async::Task<> EnsureCoreWebView2Async() = 0;

    // Null until EnsureCoreWebView2Async has completed.
    virtual std::shared_ptr<Browser::CoreWebView2> CoreWebView2() const = 0;

    // Navigates the core, or, before it exists, once it does.
    virtual void Source(const std::string& uri) = 0;
    virtual std::string Source() const = 0;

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
    TypedEvent<> CoreWebView2Initialized;

private:
    double opacity_ = 1.0;
    FocusState focusState_ = FocusState::Unfocused;
};

}  // namespace Dravin::Platform::Browser
