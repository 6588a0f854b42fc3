#pragma once

#include "Platform/Input/KeyEventArgs.h"
#include "Platform/Xaml/FrameworkElement.h"

namespace Dravin::Platform::Xaml {

// An element that takes the focus and key input.
class Control : public FrameworkElement {
public:
    // A key went down while the control had the focus.
    Architecture::Event::TypedEvent<Input::KeyEventArgs&> KeyDown;
};

}  // namespace Dravin::Platform::Xaml
