/*
 * Carries one navigation's address, id and redirect flag to the event's handlers, and their cancel
 * decision back to whoever raised it.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Dravin::Platform::Browser {

// A top-level navigation about to request its document; setting Cancel stops it.
class CoreWebView2NavigationStartingEventArgs {
public:
    CoreWebView2NavigationStartingEventArgs(std::string uri, std::uint64_t navigationId, bool isRedirected)
        : uri_(std::move(uri)), navigationId_(navigationId), isRedirected_(isRedirected) {}

    const std::string& Uri() const { return uri_; }
    std::uint64_t NavigationId() const { return navigationId_; }
    bool IsRedirected() const { return isRedirected_; }

    bool Cancel() const { return cancel_; }
    // Handlers receive the object by reference, so the last value written stands; a later handler
    // can undo a cancel.
    void Cancel(bool value) { cancel_ = value; }

private:
    std::string uri_;
    std::uint64_t navigationId_;
    bool isRedirected_;
    bool cancel_ = false;
};

}  // namespace Dravin::Platform::Browser
