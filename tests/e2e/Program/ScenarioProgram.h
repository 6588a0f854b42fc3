#pragma once

#include "ProgramRun.h"
#include "fixtures/HangLimit.h"
#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Dravin::Testing {

// The program, headless, showing one of the tests' pages (or, given as an absolute path, a
// whole folder as its Web folder), with a scenario of simulated controllers and, when asked,
// their dump folder and some of the files the build put beside the program (`installed`,
// relative paths such as "FactoryImages": without the factory images every slot starts with
// the simulator's pattern), and the extra `variables`; with a window instead when not
// `headless` (the display comes in the variables). What the program prints (the firmware
// library's console lines) is kept in a file, out of the test's output.
struct ScenarioProgram {
    ScenarioProgram(const std::string& scenario, bool dump, const std::filesystem::path& page = "stays/index.html",
                    const std::vector<std::filesystem::path>& installed = {},
                    const std::vector<std::string>& variables = {}, bool headless = true) {
        if (page.is_absolute()) {
            std::filesystem::copy(page, install.Path() / "Web", std::filesystem::copy_options::recursive);
        } else {
            ProgramRun::InstallPage(install.Path(), page);
        }
        for (const auto& folder : installed) {
            std::filesystem::create_directories((install.Path() / folder).parent_path());
            std::filesystem::copy(BuiltFolder() / folder, install.Path() / folder,
                                  std::filesystem::copy_options::recursive);
        }
        std::ofstream(install.Path() / "scenario.json") << scenario;
        std::vector<std::string> arguments{"--scenario", (install.Path() / "scenario.json").string()};
        if (headless) arguments.insert(arguments.begin(), "--headless");
        if (dump) arguments.insert(arguments.end(), {"--simulator-dump", DumpFolder().string()});
        std::vector<std::string> all{"DRAVIN_INSTALL_DIR=" + install.Path().string(),
                                     "DRAVIN_LOCAL_DIR=" + local.Path().string()};
        all.insert(all.end(), variables.begin(), variables.end());
        program.emplace(DRAVIN_PROGRAM, arguments, all, install.Path() / "stderr.log", install.Path() / "stdout.log");
    }

    // The first `tool` on PATH; empty when there is none.
    static std::filesystem::path OnPath(const std::string& tool) {
        const char* path = std::getenv("PATH");
        std::string_view folders = path != nullptr ? path : "";
        while (!folders.empty()) {
            const auto end = folders.find(':');
            const auto candidate = std::filesystem::path(folders.substr(0, end)) / tool;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            if (end == std::string_view::npos) break;
            folders.remove_prefix(end + 1);
        }
        return {};
    }

    // The PATH variable for a run whose browser, the first Chromium on PATH, loads the browser
    // extension in `extension`: the "chromium" it puts into `tools` starts the real one with it.
    // Empty when there is no Chromium.
    static std::string PathLoadingExtension(const std::filesystem::path& extension, const TempFolder& tools) {
        const auto chromium = OnPath("chromium");
        if (chromium.empty()) return {};
        TempFolder::Write(tools.Path() / "chromium", "#!/bin/sh\nexec '" + chromium.string() + "' --load-extension='" +
                                                         extension.string() + "' \"$@\"\n");
        std::filesystem::permissions(tools.Path() / "chromium", std::filesystem::perms::owner_all);
        return "PATH=" + tools.Path().string() + ":" + std::getenv("PATH");
    }

    // The folder of the built program.
    static std::filesystem::path BuiltFolder() { return std::filesystem::path(DRAVIN_PROGRAM).parent_path(); }
    // The factory images the build put beside the program.
    static std::filesystem::path FactoryImagesFolder() { return BuiltFolder() / "FactoryImages"; }

    std::filesystem::path DumpFolder() const { return install.Path() / "dump"; }
    // The simulator's last dump of the controller `name` ("controller-0-RowanPro"); not an
    // object when there is none yet.
    nlohmann::json Dump(const std::string& name) const {
        std::ifstream in(DumpFolder() / (name + ".json"));
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }

    std::vector<std::string> LogLines() const { return ProgramRun::LogLines(local.Path() / "Logs"); }

    std::string LogText() const {
        std::string text;
        for (const auto& line : LogLines()) text += line + "\n";
        return text;
    }

    // Polls until `done` holds or `limit` has passed; the result of the last look.
    static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = HangLimit) {
        for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    // What the page logged ("webViewLog") after "[Web]" + `marker`, each entry read back as
    // JSON up to the " ()" of its empty url, in order.
    static std::vector<nlohmann::json> PageJson(const std::vector<std::string>& lines, std::string_view marker) {
        const std::string tag = "[Web]" + std::string(marker);
        std::vector<nlohmann::json> found;
        for (const auto& line : lines) {
            const auto at = line.find(tag);
            const auto end = line.rfind(" ()");
            if (at == std::string::npos || end == std::string::npos || end < at + tag.size()) continue;
            found.push_back(nlohmann::json::parse(line.substr(at + tag.size(), end - at - tag.size()), nullptr, false));
        }
        return found;
    }

    // The Error lines of the log but those that hold one of `expected`.
    std::vector<std::string> ErrorsBut(std::initializer_list<std::string_view> expected) const {
        std::vector<std::string> errors;
        for (auto& line : LogLines()) {
            if (line.find("[ERR]") == std::string::npos) continue;
            const bool known = std::any_of(expected.begin(), expected.end(),
                                           [&](std::string_view text) { return line.find(text) != std::string::npos; });
            if (!known) errors.push_back(std::move(line));
        }
        return errors;
    }

    bool WaitForLog(const std::string& marker) const {
        return WaitUntil([&] { return LogText().find(marker) != std::string::npos; });
    }

    TempFolder install;
    TempFolder local;
    std::optional<StartedProgram> program;
};

}  // namespace Dravin::Testing
