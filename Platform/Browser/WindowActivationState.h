/*
 * Tells how a window became active, or that it was deactivated.
 */
#pragma once

namespace Dravin::Platform::Browser {

enum class WindowActivationState { CodeActivated, Deactivated, PointerActivated };

}  // namespace Dravin::Platform::Browser
