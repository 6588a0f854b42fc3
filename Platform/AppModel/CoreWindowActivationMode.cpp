/*
 * Turns an activation mode into the text of its enumerator's name.
 */
#include "Platform/AppModel/CoreWindowActivationMode.h"

namespace Dravin::Platform::AppModel {

std::string ToString(CoreWindowActivationMode mode) {
    switch (mode) {
    case CoreWindowActivationMode::None:
        return "None";
    case CoreWindowActivationMode::Deactivated:
        return "Deactivated";
    case CoreWindowActivationMode::ActivatedNotForeground:
        return "ActivatedNotForeground";
    case CoreWindowActivationMode::ActivatedInForeground:
        return "ActivatedInForeground";
    }
    // Reached only by a value without an enumerator, such as one cast from an integer: 7 gives
    // "7".
    return std::to_string(static_cast<int>(mode));
}

}  // namespace Dravin::Platform::AppModel
