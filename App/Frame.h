#pragma once

#include "App/NavigationFailedEventArgs.h"
#include "App/NavigationTransitionInfo.h"
#include "App/Page.h"
#include "App/PageStackEntry.h"
#include "App/PageType.h"
#include "Core/Architecture/Event/TypedEvent.h"

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::App {

// The window's navigation frame: shows one page at a time. UI thread.
class Frame {
public:
    // `unhandled` receives the failures of the frame's event handlers.
    explicit Frame(std::function<void(std::exception_ptr)> unhandled) : unhandled_(std::move(unhandled)) {}

    // Makes a page of `type` the content, replacing the one shown, which goes onto the back
    // stack and is unloaded, and tells the new page of the navigation. When no page can be
    // made, raises NavigationFailed and gives false.
    bool Navigate(const PageType& type, std::any parameter = {},
                  NavigationTransitionInfo transition = NavigationTransitionInfo::Default);

    bool CanGoBack() const { return !backStack_.empty(); }
    // Shows the last page of the back stack again, made afresh with its parameter, and
    // takes it off the stack; the page shown so far is unloaded. False when the stack is
    // empty or, after NavigationFailed, when the page cannot be made.
    bool GoBack(NavigationTransitionInfo transition = NavigationTransitionInfo::Default);

    // The pages shown before the current one, the latest last.
    std::vector<PageStackEntry>& BackStack() { return backStack_; }

    // Null before the first navigation.
    const std::shared_ptr<Page>& Content() const { return content_; }
    // The full name of the shown page's type; empty for none.
    const std::string& SourcePageType() const { return current_.SourcePageType.FullName; }

    Architecture::Event::TypedEvent<const NavigationFailedEventArgs&> NavigationFailed;

private:
    bool show(PageStackEntry entry, bool goingBack);
    std::shared_ptr<Page> create(const PageType& type);

    std::function<void(std::exception_ptr)> unhandled_;
    std::shared_ptr<Page> content_;
    PageStackEntry current_;
    std::vector<PageStackEntry> backStack_;
};

}  // namespace Dravin::App
