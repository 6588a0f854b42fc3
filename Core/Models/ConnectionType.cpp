/*
 * Turns a connection type into text; a number outside the enumerators falls past the switch, so 2
 * gives "2".
 */
#include "Core/Models/ConnectionType.h"

namespace Dravin::Models {

std::string ToString(ConnectionType type) {
    switch (type) {
    case ConnectionType::Wired:
        return "Wired";
    case ConnectionType::Wireless:
        return "Wireless";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace Dravin::Models
