#pragma once

#include "fixtures/ChildProgram.h"
#include "fixtures/HangLimit.h"
#include "fixtures/PageGreeting.h"
#include "fixtures/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Dravin::Testing {

// What the program logs when the page has greeted it.
inline const std::string Greeted = "WebMessageReceived, " + std::string(GreetingAction);

// The built program (DRAVIN_PROGRAM) run for an end-to-end test, with a page of the tests
// (from DRAVIN_TEST_PAGES), and what it logged.
struct ProgramRun {
    // The program with `arguments` and the extra `variables`, killed if still running
    // after `limit`.
    static ChildProgram::Outcome Run(const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& variables, std::chrono::milliseconds limit) {
        return ChildProgram::Run(DRAVIN_PROGRAM, arguments, variables, limit);
    }

    // Makes `page`, a path under the tests' pages folder, the page the program installed
    // in `install` shows.
    static void InstallPage(const std::filesystem::path& install, const std::filesystem::path& page) {
        std::filesystem::create_directories(install / "Web");
        std::filesystem::copy_file(std::filesystem::path(DRAVIN_TEST_PAGES) / page, install / "Web" / "index.html");
    }

    // Every line of every log file in `folder`, without its line break.
    static std::vector<std::string> LogLines(const std::filesystem::path& folder) {
        std::vector<std::string> lines;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                if (line.ends_with('\r')) line.pop_back();
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The names of the files in `folder`.
    static std::vector<std::string> FileNames(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    struct PageRun {
        ChildProgram::Outcome outcome;
        std::vector<std::string> logLines;
        std::vector<std::string> logFiles;
    };

    // The program, headless, in folders of its own showing `page`, with the extra
    // `variables`; what it logged. `prepareLocal` may put files into the local data folder
    // before the program starts.
    static PageRun RunPage(const std::filesystem::path& page, const std::vector<std::string>& variables = {},
                           std::chrono::milliseconds limit = HangLimit,
                           const std::function<void(const std::filesystem::path&)>& prepareLocal = {}) {
        TempFolder install;
        TempFolder local;
        InstallPage(install.Path(), page);
        if (prepareLocal) prepareLocal(local.Path());
        std::vector<std::string> all{"DRAVIN_INSTALL_DIR=" + install.Path().string(),
                                     "DRAVIN_LOCAL_DIR=" + local.Path().string()};
        all.insert(all.end(), variables.begin(), variables.end());
        auto outcome = Run({"--headless"}, all, limit);
        return {outcome, LogLines(local.Path() / "Logs"), FileNames(local.Path() / "Logs")};
    }
};

}  // namespace Dravin::Testing
