#pragma once

#include <cstdint>
#include <string>

namespace Dravin::Models {

// The kind of cover picture the page shows for a mode.
enum class ImageType : std::int32_t {
    Svg = 0,
    Png = 1,
};

// The member's name, as the page receives it; the decimal value for a number that names no member.
std::string ToString(ImageType type);

}  // namespace Dravin::Models
