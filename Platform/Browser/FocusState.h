/*
 * Four mutually exclusive focus states; a value-initialised one is Unfocused.
 */
#pragma once

namespace Dravin::Platform::Browser {

enum class FocusState { Unfocused, Pointer, Keyboard, Programmatic };

}  // namespace Dravin::Platform::Browser
