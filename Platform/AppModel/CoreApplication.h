#pragma once

#include "Platform/AppModel/IBrowserTermination.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Dravin::Platform::AppModel {

class CoreDispatcher;

// The application's process.
class CoreApplication {
public:
    // Ends the application at once: runs the actions added by AtOrderlyEnd, logs as the log's
    // last line why (`reason`) and with
    // which status, flushes the log, ends the browser child, then ends the process without
    // running static destructors, which other threads (pool, timers, device events) may
    // still be using. Does not return, unless a test has overridden the end. `status` is
    // the process's exit status: non-zero when the application ends because something
    // failed.
    static void Exit(std::string_view reason, int status = 0);

    // Runs `action` at an orderly end (Exit), before the log's last line: what must still be
    // written, since Exit runs no destructors. Actions run in the order they were added.
    static void AtOrderlyEnd(std::function<void()> action);

    // Ends the application because it cannot go on (no window can be shown): says why on
    // standard error and in the log, then exits with status 1.
    static void ExitWithFailure(const std::string& reason);

    // The browser child to end on exit; null for none.
    static void SetBrowserTermination(std::shared_ptr<IBrowserTermination> browser);

    // The dispatcher of the main view's window (the UI thread); null before the
    // application has made it. Work for the window is handed to it.
    static std::shared_ptr<CoreDispatcher> MainViewDispatcher();
    static void SetMainViewDispatcher(std::shared_ptr<CoreDispatcher> dispatcher);

    // For tests: what Exit does instead of all of the above, given the reason and the
    // status; null restores it.
    static void OverrideExit(std::function<void(std::string_view reason, int status)> exit);
};

}  // namespace Dravin::Platform::AppModel
