#pragma once

#include <string>

namespace Dravin::Platform::AppModel {

// How the application's window is activated.
enum class CoreWindowActivationMode { None, Deactivated, ActivatedNotForeground, ActivatedInForeground };

// The platform's name of the mode: "ActivatedInForeground" and so on.
std::string ToString(CoreWindowActivationMode mode);

}  // namespace Dravin::Platform::AppModel
