#pragma once

#include "App/NavigationFailedEventArgs.h"
#include "App/Page.h"
#include "App/PageType.h"
#include "Core/Architecture/Event/TypedEvent.h"

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace Dravin::App {

// The window's navigation frame: shows one page at a time. UI thread.
class Frame {
public:
    // `unhandled` receives the failures of the frame's event handlers.
    explicit Frame(std::function<void(std::exception_ptr)> unhandled) : unhandled_(std::move(unhandled)) {}

    // Makes a page of `type` the content, replacing the one shown, and tells it of the
    // navigation. When no page can be made, raises NavigationFailed and gives false.
    bool Navigate(const PageType& type, std::any parameter = {});

    // Null before the first navigation.
    const std::shared_ptr<Page>& Content() const { return content_; }
    // The full name of the shown page's type; empty for none.
    const std::string& SourcePageType() const { return sourcePageType_; }

    Architecture::Event::TypedEvent<const NavigationFailedEventArgs&> NavigationFailed;

private:
    std::function<void(std::exception_ptr)> unhandled_;
    std::shared_ptr<Page> content_;
    std::string sourcePageType_;
};

}  // namespace Dravin::App
