/*
 * Asks the browser to change the window's state and records the new state only once the browser
 * has accepted it, raising SizeChanged then.
 */
#include "Platform/Browser/ChromiumBrowserWindow.h"

#include "Core/Architecture/Logger/Log.h"

namespace Dravin::Platform::Browser {

using Architecture::Logger::Log;

bool ChromiumBrowserWindow::requestState(bool fullScreen) {
    auto client = client_.lock();
    if (!client || !windowId_) return false;
    auto request = ++requests_;
    auto task = client->SendCommand(
        "Browser.setWindowBounds",
        {{"windowId", *windowId_}, {"bounds", {{"windowState", fullScreen ? "fullscreen" : "normal"}}}});
    std::weak_ptr<bool> alive = alive_;
    task.State()->OnCompleted([this, alive, task, request, fullScreen] {
        // Tested before any member is touched, since the answer may arrive after the window is
        // destroyed.
        if (alive.expired()) return;
        try {
            task.Get();
        } catch (const std::exception& failure) {
            Log::Warning("Changing the browser window to {State} failed: {Failure}",
                         fullScreen ? "full screen" : "normal", failure);
            return;
        }
        // Entering and leaving quickly makes requests 1 and 2; answer 1 finds requests_ at 2 and
        // changes nothing.
        if (request != requests_ || fullScreen_ == fullScreen) return;
        fullScreen_ = fullScreen;
        SizeChanged.Raise();
    });
    return true;
}

}  // namespace Dravin::Platform::Browser
