/*
 * Turns a cover picture kind into text; a number without an enumerator gives its decimal digits.
 */
#include "Core/Models/ImageType.h"

namespace Dravin::Models {

std::string ToString(ImageType type) {
    switch (type) {
    case ImageType::Svg:
        return "Svg";
    case ImageType::Png:
        return "Png";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace Dravin::Models
