#pragma once

namespace Dravin::Platform::AppModel {

// Whoever owns the browser child (the host page) ends it when the application exits, so
// no browser window outlives the program.
class IBrowserTermination {
public:
    virtual ~IBrowserTermination() = default;

    // Called once, on the exiting thread, just before the process ends; must return soon.
    virtual void TerminateBrowser() noexcept = 0;
};

}  // namespace Dravin::Platform::AppModel
