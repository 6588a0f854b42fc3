#pragma once

#include "Platform/Xaml/FocusNavigationDirection.h"

namespace Dravin::Platform::Xaml {

// Moves the keyboard focus between the elements of the shown native page.
class FocusManager {
public:
    // Whether the focus moved. The application shows no native page, so there is never an
    // element to move it to.
    static bool TryMoveFocus(FocusNavigationDirection) { return false; }
};

}  // namespace Dravin::Platform::Xaml
