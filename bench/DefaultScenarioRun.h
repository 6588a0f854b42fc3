#pragma once

#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The built program (DRAVIN_PROGRAM) started headless in a fresh install folder on the
// default scenario with its simulator dumps, showing `page`: a folder, copied whole as the
// Web folder, or one file, copied as its index.html. Killed when the object goes while it
// still runs.
class DefaultScenarioRun {
public:
    explicit DefaultScenarioRun(const std::filesystem::path& page) {
        const std::filesystem::path built = std::filesystem::path(DRAVIN_PROGRAM).parent_path();
        const auto web = install_.Path() / "Web";
        if (std::filesystem::is_directory(page)) {
            std::filesystem::copy(page, web, std::filesystem::copy_options::recursive);
        } else {
            std::filesystem::create_directories(web);
            std::filesystem::copy_file(page, web / "index.html");
        }
        for (const auto* folder : {"FactoryImages", "Scenarios"}) {
            std::filesystem::copy(built / folder, install_.Path() / folder, std::filesystem::copy_options::recursive);
        }
        program_.emplace(DRAVIN_PROGRAM,
                         std::vector<std::string>{"--headless", "--scenario",
                                                  (install_.Path() / "Scenarios" / "default.json").string(),
                                                  "--simulator-dump", Dumps().string()},
                         std::vector<std::string>{"DRAVIN_INSTALL_DIR=" + install_.Path().string(),
                                                  "DRAVIN_LOCAL_DIR=" + local_.Path().string()},
                         install_.Path() / "stderr.log", install_.Path() / "stdout.log");
    }

    Dravin::Testing::StartedProgram& Program() { return *program_; }
    std::filesystem::path Dumps() const { return install_.Path() / "dump"; }

private:
    Dravin::Testing::TempFolder install_;
    Dravin::Testing::TempFolder local_;
    std::optional<Dravin::Testing::StartedProgram> program_;
};
