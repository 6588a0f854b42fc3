#include "App/Frame.h"

#include <utility>

namespace Dravin::App {

bool Frame::Navigate(const PageType& type, std::any parameter) {
    std::shared_ptr<Page> page;
    std::exception_ptr failure;
    try {
        page = type.Create();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!page) {
        try {
            NavigationFailed.Raise(NavigationFailedEventArgs{type.FullName, failure});
        } catch (...) {
            unhandled_(std::current_exception());
        }
        return false;
    }
    // The page shown so far goes once the new one is in place.
    auto previous = std::exchange(content_, page);
    sourcePageType_ = type.FullName;
    previous.reset();
    page->OnNavigatedTo(parameter);
    return true;
}

}  // namespace Dravin::App
