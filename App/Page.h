#pragma once

#include <any>

namespace Dravin::App {

// What a frame shows.
class Page {
public:
    virtual ~Page() = default;

    // The frame has made this page its content; `parameter` is what the navigation was given.
    virtual void OnNavigatedTo(const std::any& parameter) = 0;
};

}  // namespace Dravin::App
