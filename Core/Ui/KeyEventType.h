/*
 * The key event types that callbacks on the bus register for.
 */
#pragma once

#include <cstdint>

namespace Dravin::Ui {

enum class KeyEventType : std::int32_t {
    KeyDown = 0,
    KeyUp = 1,
};

}  // namespace Dravin::Ui
