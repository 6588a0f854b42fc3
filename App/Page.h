#pragma once

#include "Platform/Xaml/Control.h"

#include <any>

namespace Dravin::App {

// What a frame shows; a control itself, unloaded when its frame shows another page.
class Page : public Platform::Xaml::Control {
public:
    // The frame has made this page its content; `parameter` is what the navigation was given.
    virtual void OnNavigatedTo(const std::any& parameter) = 0;
};

}  // namespace Dravin::App
