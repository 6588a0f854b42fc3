#pragma once

#include "Platform/Storage/Uri.h"

#include <functional>
#include <memory>
#include <optional>

namespace Dravin::App {

// What the command line asks of the program.
struct ProgramOptions {
    // Runs the browser without a window, as on a machine without a display.
    bool Headless = false;
    // Started for an address of the application's protocol.
    std::optional<Platform::Storage::Uri> ProtocolUri;
    // Starts the accessory component's backend once the application and its log exist;
    // what it returns keeps the backend running.
    std::function<std::shared_ptr<void>()> StartAccessory;
};

}  // namespace Dravin::App
