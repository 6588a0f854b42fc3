#pragma once

#include <exception>
#include <string>

namespace Dravin::App {

// A page that a frame could not make.
struct NavigationFailedEventArgs {
    // The full name of the page's type.
    std::string SourcePageType;
    // Why, when the page's construction failed; absent when it gave no page.
    std::exception_ptr Exception;
};

}  // namespace Dravin::App
