#pragma once

#include <cstdint>

namespace Dravin::Architecture::Ui {

enum class KeyEventType : std::int32_t {
    KeyDown = 0,
    KeyUp = 1,
};

}  // namespace Dravin::Architecture::Ui
