#pragma once

#include "App/ProgramOptions.h"

#include <string_view>

namespace Dravin::App {

// The program's entry point.
class Program {
public:
    // The scheme of the application's protocol addresses ("velmora-dravin:...").
    static constexpr std::string_view ProtocolScheme = "velmora-dravin";

    // Starts the application on this thread, which becomes the UI thread, and runs it
    // until it ends the process; returns only when it could not start.
    static int Main(const ProgramOptions& options);
};

}  // namespace Dravin::App
