#pragma once

#include "Platform/Browser/BrowserWindow.h"
#include "Platform/Browser/DevToolsClient.h"

#include <memory>
#include <optional>

namespace Dravin::Platform::Browser {

// The Chromium window of the page: full screen through the DevTools Browser domain,
// activation from the page's focus reports (a headless browser emulates a focused page, as
// if someone were looking at it).
class ChromiumBrowserWindow final : public BrowserWindow {
public:
    ChromiumBrowserWindow(std::weak_ptr<DevToolsClient> client, bool headless)
        : BrowserWindow(headless), client_(std::move(client)) {}

    bool IsFullScreenMode() const override { return fullScreen_; }
    bool TryEnterFullScreenMode() override { return requestState(true); }
    void ExitFullScreenMode() override { requestState(false); }

    // Told by the core, on the UI thread.
    void SetWindowId(std::int64_t windowId) { windowId_ = windowId; }
    void ReportFocus(bool focused) { SetActive(focused); }
    void ReportClosed() { RaiseClosed(); }

private:
    bool requestState(bool fullScreen);

    std::weak_ptr<DevToolsClient> client_;
    std::optional<std::int64_t> windowId_;
    bool fullScreen_ = false;
    // Bumped by each request, so an older request's answer cannot undo a newer one.
    std::uint64_t requests_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Dravin::Platform::Browser
