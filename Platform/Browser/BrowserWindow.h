#pragma once

#include "Core/Architecture/Basic/Color.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/Browser/TitleBarColor.h"
#include "Platform/Browser/WindowActivationState.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Dravin::Platform::Browser {

using Architecture::Basic::Color;

// The application window, which is the browser's window. Its title bar belongs to the
// browser, so title-bar colours and the extended title bar are recorded, not shown. The
// window counts as active until its first report. Used on the UI thread; the events are
// raised there.
class BrowserWindow {
public:
    virtual ~BrowserWindow() = default;

    virtual bool IsFullScreenMode() const = 0;
    // Asks for full screen; true when the request went out.
    virtual bool TryEnterFullScreenMode() = 0;
    virtual void ExitFullScreenMode() = 0;

    bool IsActive() const { return active_; }
    // Without a display: nobody sees the window, and nobody can close it.
    bool IsHeadless() const { return headless_; }

    void SetTitleBarColor(TitleBarColor slot, Color value) {
        titleBar_[slot] = value;
        titleBarChanges_.emplace_back(slot, value);
    }
    std::optional<Color> GetTitleBarColor(TitleBarColor slot) const {
        auto found = titleBar_.find(slot);
        return found != titleBar_.end() ? std::optional<Color>(found->second) : std::nullopt;
    }
    // Every colour set, in order.
    const std::vector<std::pair<TitleBarColor, Color>>& TitleBarChanges() const { return titleBarChanges_; }

    bool ExtendViewIntoTitleBar() const { return extendViewIntoTitleBar_; }
    void ExtendViewIntoTitleBar(bool value) { extendViewIntoTitleBar_ = value; }
    // No caption buttons are drawn over the page.
    double SystemOverlayRightInset() const { return 0.0; }

    Architecture::Event::TypedEvent<WindowActivationState> Activated;
    Architecture::Event::TypedEvent<> SizeChanged;
    // The window was closed, with its page; raised once. A browser that ends without
    // being asked is reported by its core's ProcessFailed instead.
    Architecture::Event::TypedEvent<> Closed;

protected:
    explicit BrowserWindow(bool headless = false) : headless_(headless) {}

    // For implementations: the first report, then each change of activation.
    void SetActive(bool active) {
        if (reported_ && active == active_) return;
        reported_ = true;
        active_ = active;
        Activated.Raise(active ? WindowActivationState::PointerActivated : WindowActivationState::Deactivated);
    }
    void RaiseClosed() {
        if (closed_) return;
        closed_ = true;
        Closed.Raise();
    }

private:
    bool headless_;
    bool active_ = true;
    bool reported_ = false;
    bool closed_ = false;
    bool extendViewIntoTitleBar_ = false;
    std::map<TitleBarColor, Color> titleBar_;
    std::vector<std::pair<TitleBarColor, Color>> titleBarChanges_;
};

}  // namespace Dravin::Platform::Browser
