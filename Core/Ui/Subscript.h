#pragma once

#include "Core/Ui/KeyArgs.h"
#include "Platform/Xaml/FrameworkElement.h"

#include <functional>
#include <memory>

namespace Dravin::Ui {

// One callback registered on the key event bus, with the element it belongs to. The
// element is held weakly: the bus must not keep a page alive that has gone.
struct Subscript {
    std::weak_ptr<Platform::Xaml::FrameworkElement> Onwer;
    // False stops the event from reaching the callbacks registered before this one.
    std::function<bool(KeyArgs&)> Callback;
};

}  // namespace Dravin::Ui
