#pragma once

#include "Core/Architecture/Event/TypedEvent.h"

namespace Dravin::Platform::Xaml {

// An element of a native page. Elements are told apart by identity, never copied.
class FrameworkElement {
public:
    FrameworkElement() = default;
    FrameworkElement(const FrameworkElement&) = delete;
    FrameworkElement& operator=(const FrameworkElement&) = delete;
    virtual ~FrameworkElement() = default;

    // The element has left the page; handlers get the element itself.
    Architecture::Event::TypedEvent<FrameworkElement&> Unloaded;
};

}  // namespace Dravin::Platform::Xaml
