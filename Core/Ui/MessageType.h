/*
 * The kinds of message a page can be asked to show.
 */
#pragma once

#include <cstdint>

namespace Dravin::Ui {

enum class MessageType : std::int32_t {
    Info = 0,
    Success = 1,
    Warning = 2,
    Error = 3,
};

}  // namespace Dravin::Ui
