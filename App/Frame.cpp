/*
 * Navigate and GoBack both go through show, which creates the page first and touches the content
 * and back stack only if that worked. A failed navigation therefore leaves the shown page as it
 * was.
 */
#include "App/Frame.h"

#include <utility>

namespace Dravin::App {

bool Frame::Navigate(const PageType& type, std::any parameter, NavigationTransitionInfo) {
    return show(PageStackEntry{type, std::move(parameter)}, false);
}

bool Frame::GoBack(NavigationTransitionInfo) {
    if (backStack_.empty()) return false;
    // Passed by value, so the entry survives the pop_back in show.
    return show(backStack_.back(), true);
}

bool Frame::show(PageStackEntry entry, bool goingBack) {
    auto page = create(entry.SourcePageType);
    if (!page) return false;
    if (goingBack) {
        backStack_.pop_back();
    } else if (content_) {
        // current_ still describes the old page here. Going back pushes nothing, so there is no
        // way forward again.
        backStack_.push_back(current_);
    }
    // The page shown so far goes once the new one is in place.
    auto previous = std::exchange(content_, page);
    current_ = entry;
    if (previous) {
        try {
            previous->Unloaded.Raise(*previous);
        } catch (...) {
            unhandled_(std::current_exception());
        }
    }
    previous.reset();
    // Not caught here: an exception reaches the caller with the new page already in place.
    page->OnNavigatedTo(entry.Parameter);
    return true;
}

std::shared_ptr<Page> Frame::create(const PageType& type) {
    std::shared_ptr<Page> page;
    std::exception_ptr failure;
    try {
        page = type.Create();
    } catch (...) {
        failure = std::current_exception();
    }
    // A factory that returns null counts as failed too, with an empty exception pointer.
    if (!page) {
        try {
            NavigationFailed.Raise(NavigationFailedEventArgs{type.FullName, failure});
        } catch (...) {
            unhandled_(std::current_exception());
        }
    }
    return page;
}

}  // namespace Dravin::App
