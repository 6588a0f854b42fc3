#pragma once

#include "ProgramRun.h"
#include "fixtures/HangLimit.h"
#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Dravin::Testing {

// Every log file in the local data folder `local`, one after the other.
inline std::string LogTextOf(const std::filesystem::path& local) {
    std::string text;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(local / "Logs", ignored)) {
        text += TempFolder::ReadAll(entry.path());
    }
    return text;
}

// The rest of the first log line after `marker`; nothing while there is none.
inline std::optional<std::string> LoggedAfter(const std::filesystem::path& local, std::string_view marker) {
    const auto text = LogTextOf(local);
    const auto at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + marker.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
}

// Polls until `done` holds or `limit` has passed; the result of the last look.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = HangLimit) {
    for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The program, headless, with the page pages/<page>, the local data folder `local` and the
// extra `variables`, running while the test acts on it.
class RunningProgram {
public:
    RunningProgram(const std::string& page, const std::filesystem::path& local,
                   const std::vector<std::string>& variables = {})
        : local_(local) {
        ProgramRun::InstallPage(install_.Path(), page);
        std::vector<std::string> all{"DRAVIN_INSTALL_DIR=" + install_.Path().string(),
                                     "DRAVIN_LOCAL_DIR=" + local.string()};
        all.insert(all.end(), variables.begin(), variables.end());
        program_.emplace(DRAVIN_PROGRAM, std::vector<std::string>{"--headless"}, all, install_.Path() / "stderr.log");
    }

    StartedProgram& Program() { return *program_; }

    // The rest of the log line after `marker`, once the program has logged it.
    std::optional<std::string> WaitForLog(std::string_view marker) const {
        std::optional<std::string> found;
        WaitUntil([&] { return (found = LoggedAfter(local_, marker)).has_value(); }, HangLimit);
        return found;
    }

    // The browser's process id, from the line that reports its start.
    pid_t BrowserPid() const {
        const auto rest = WaitForLog("started (pid ");
        return rest ? std::stoi(*rest) : -1;
    }

    // Its exit status: -1 when it is still running or ended by a signal.
    int WaitForEnd() {
        const auto outcome = program_->Wait(HangLimit);
        return outcome.exited ? outcome.status : -1;
    }

private:
    TempFolder install_;
    std::filesystem::path local_;
    std::optional<StartedProgram> program_;
};

}  // namespace Dravin::Testing
