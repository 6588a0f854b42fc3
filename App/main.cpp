#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"Dravin: companion application for GIP game controllers"};
    app.set_version_flag("--version", DRAVIN_VERSION);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
