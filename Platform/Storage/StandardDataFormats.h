#pragma once

#include <string_view>

namespace Dravin::Platform::Storage {

// The names of the clipboard formats the application tells apart.
struct StandardDataFormats {
    static constexpr std::string_view Text = "Text";
    static constexpr std::string_view Html = "HTML Format";
    static constexpr std::string_view Bitmap = "Bitmap";
};

}  // namespace Dravin::Platform::Storage
