/*
 * Names the directions that FocusManager::TryMoveFocus takes and, returning false whatever it is
 * given, ignores.
 */
#pragma once

namespace Dravin::Platform::Xaml {

enum class FocusNavigationDirection { Next, Previous, Up, Down, Left, Right, None };

}  // namespace Dravin::Platform::Xaml
