#pragma once

#include <exception>

namespace Dravin::App {

// A failure that escaped UI work. Unless a handler marks it handled, the process ends.
struct UnhandledExceptionEventArgs {
    std::exception_ptr Exception;
    bool Handled = false;
};

}  // namespace Dravin::App
