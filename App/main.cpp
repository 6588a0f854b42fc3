#include "App/Program.h"
#include "App/ProgramOptions.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

using Dravin::App::Program;
using Dravin::App::ProgramOptions;
using Dravin::Platform::Storage::Uri;

int main(int argc, char** argv) {
    CLI::App app{"Dravin: companion application for GIP game controllers"};
    app.set_version_flag("--version", DRAVIN_VERSION);
    ProgramOptions options;
    app.add_flag("--headless", options.Headless, "Run the browser without a window (tests, machines without a display)");
    std::string address;
    app.add_option("address", address, "An address of the application's protocol (" + std::string(Program::ProtocolScheme) + ":...)")
        ->check([](const std::string& text) -> std::string {
            try {
                if (Uri(text).SchemeName() == Program::ProtocolScheme) return {};
            } catch (const std::exception&) {
            }
            return "not an address of the " + std::string(Program::ProtocolScheme) + ": protocol";
        });
    CLI11_PARSE(app, argc, argv);
    if (!address.empty()) options.ProtocolUri.emplace(address);
    return Program::Main(options);
}
