#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Models/SystemConfiguration.h"

#include <CLI/CLI.hpp>

using Dravin::Architecture::Logger::Log;
using Dravin::Architecture::Logger::LogHelper;

int main(int argc, char** argv) {
    CLI::App app{"Dravin: companion application for GIP game controllers"};
    app.set_version_flag("--version", DRAVIN_VERSION);
    CLI11_PARSE(app, argc, argv);

    LogHelper::ConfigureLogger();
    // Read once, before anything changes the environment it may take overrides from.
    Dravin::Models::SystemConfiguration::Current();
    Log::Information("Dravin {Version} started", DRAVIN_VERSION);
    Log::CloseAndFlush();
    return 0;
}
