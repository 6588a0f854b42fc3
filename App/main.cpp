/*
 * Reads the command line, loads the simulated controllers' scenario and hands both to the
 * application as options. The scenario is only loaded here; its start is wrapped in a callback
 * that the application makes use of later, on its own thread. Bad arguments or an unusable
 * scenario end the process before the application is entered.
 */
#include "App/Program.h"
#include "App/ProgramOptions.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/AppModel/InstalledFolder.h"
#include "Simulator/Controllers/ProgramScenario.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

using Dravin::App::Program;
using Dravin::App::ProgramOptions;
using Dravin::Platform::Storage::Uri;
using Dravin::Simulator::Controllers::DumpFolderError;
using Dravin::Simulator::Controllers::ProgramScenario;
using Dravin::Simulator::Controllers::ScenarioError;

int main(int argc, char** argv) {
    CLI::App app{"Dravin: companion application for GIP game controllers"};
    app.set_version_flag("--version", DRAVIN_VERSION);
    ProgramOptions options;
    app.add_flag("--headless", options.Headless,
                 "Run the browser without a window (tests, machines without a display)");
    std::string address;
    app.add_option("address", address,
                   "An address of the application's protocol (" + std::string(Program::ProtocolScheme) + ":...)")
        ->check([](const std::string& text) -> std::string {
            // An empty result accepts the text and any other is the error shown. Text that Uri
            // refuses to parse throws and ends at the same message as a wrong scheme.
            try {
                if (Uri(text).SchemeName() == Program::ProtocolScheme) return {};
            } catch (const std::exception&) {
            }
            return "not an address of the " + std::string(Program::ProtocolScheme) + ": protocol";
        });
    std::string scenarioFile;
    app.add_option("--scenario", scenarioFile,
                   "The simulated controllers' scenario (default: Scenarios/default.json beside the program)");
    std::string dumpFolder;
    app.add_option("--simulator-dump", dumpFolder, "Keep one JSON file per simulated controller in this folder");
    // Returns from main on a parse error, and also after --help or --version.
    CLI11_PARSE(app, argc, argv);
    // Empty means that no address was given; one that was given has already passed the check
    // above.
    if (!address.empty()) options.ProtocolUri.emplace(address);
    std::optional<ProgramScenario> scenario;
    try {
        // Loaded ahead of Program::Main, so a start with a bad scenario ends with status 2 before
        // it looks for a running instance.
        scenario = ProgramScenario::Load(scenarioFile, Dravin::Platform::AppModel::InstalledFolder::Path(),
                                         dumpFolder.empty() ? std::nullopt : std::optional(dumpFolder));
    } catch (const ScenarioError& e) {
        std::cerr << "dravin: the scenario cannot be run: " << e.what() << std::endl;
        return 2;
    } catch (const DumpFolderError& e) {
        std::cerr << "dravin: the simulator's dump folder cannot be used: " << e.what() << std::endl;
        return 2;
    }
    // The callback owns the scenario, as it is called only after this function has handed over
    // control.
    options.StartAccessory = [scenario = std::move(*scenario)] {
        auto running = scenario.Start();
        // The program ends without destructors: the dumps' last changes are written first.
        Dravin::Platform::AppModel::CoreApplication::AtOrderlyEnd([weak = std::weak_ptr(running)] {
            // A weak pointer, so that this hook does not keep the simulator running; the pointer
            // returned below does that. Once it is gone there is nothing left to write here.
            if (const auto alive = weak.lock()) alive->WriteLastDumps();
        });
        return std::shared_ptr<void>(std::move(running));
    };
    return Program::Main(options);
}
