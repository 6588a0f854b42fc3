/*
 * Finds a browser executable and learns its version. FindExecutable looks in the given folder, or
 * along PATH when that is empty. Version tries the version cache, then the package records, and
 * last runs the browser with --version and searches what it prints; an answer from the latter two
 * is stored for the next call. An empty string means that none of them gave a version.
 */
#include "Platform/Browser/BrowserRuntime.h"

#include "Platform/Browser/BrowserRuntimeVersionCache.h"
#include "Platform/ChildEnvironment.h"
#include "Platform/Storage/ApplicationData.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <system_error>
#include <vector>

namespace Dravin::Platform::Browser {

namespace {

bool isExecutableFile(const std::filesystem::path& path) {
    // Links are followed, so a link to a program counts; the error_code overload makes a missing
    // path false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    while (!rest.empty()) {
        // For "/usr/bin::bin:/opt" the loop tries /usr/bin and /opt: the empty and the relative
        // entry would depend on the current folder, and are skipped.
        auto colon = rest.find(':');
        std::filesystem::path folder(std::string(rest.substr(0, colon)));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty() || folder.is_relative()) continue;
        if (isExecutableFile(folder / name)) return folder / name;
    }
    return std::nullopt;
}

// Runs `executable --version` and returns what it printed on standard output.
std::string versionOutput(const std::filesystem::path& executable) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Our process may ignore SIGPIPE, as BrowserProcess::Start makes it do, and a child inherits
    // that.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::string program = executable.string();
    std::array<char*, 3> argv{program.data(), const_cast<char*>("--version"), nullptr};
    const ChildEnvironment environment;
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environment.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Has to close before the reading starts: while we hold a write end, read would not report end
    // of file after the child exits.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return {};
    }

    std::string output;
    // Starting the browser, even for this, takes a busy machine many seconds; only one that
    // never answers is given up on, and taken for no runtime.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{out[0], POLLIN, 0};
        // Zero means the time is up and a negative value a failure; either way, what was read so
        // far is returned.
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        // The size is tested before appending, so the output holds at most 4096 + 512 = 4608
        // bytes.
        if (n <= 0 || output.size() > 4096) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // Zero means the child still runs. Its output is no longer needed, so it is killed, and the
    // second waitpid reaps it.
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return output;
}

}  // namespace

std::optional<std::filesystem::path> BrowserRuntime::FindExecutable(const std::filesystem::path& folder) {
    if (folder.empty()) {
        // The whole of PATH is searched for the first name before the second is tried, so a
        // chromium in the last folder wins over a chromium-browser in the first.
        if (auto found = findOnPath("chromium")) return found;
        return findOnPath("chromium-browser");
    }
    for (const char* name : {"chromium", "chrome"}) {
        if (isExecutableFile(folder / name)) return folder / name;
    }
    return std::nullopt;
}

std::string BrowserRuntime::Version(const std::filesystem::path& executable,
                                    const std::filesystem::path& packageRecords) {
    // Asking costs a browser start; the answer only changes when the file does.
    const BrowserRuntimeVersionCache known(Storage::ApplicationData::Current().LocalFolder() /
                                           BrowserRuntimeVersionCache::FileName);
    if (auto version = known.Lookup(executable)) return *version;
    std::string version = PackageRecord::BrowserVersion(executable, packageRecords).value_or(std::string());
    if (version.empty()) {
        // Takes the first four-part number: "Chromium 120.0.6099.71 built" gives "120.0.6099.71",
        // while "120.0" alone gives nothing.
        static const std::regex versionPattern(R"(\b(\d+\.\d+\.\d+\.\d+)\b)");
        std::smatch match;
        const std::string output = versionOutput(executable);
        if (std::regex_search(output, match, versionPattern)) version = match[1].str();
    }
    // A failure is not stored, so the next call asks again.
    if (!version.empty()) known.Store(executable, version);
    return version;
}

std::filesystem::path BrowserRuntime::FolderFromEnvironment() {
    const char* folder = std::getenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    // Unset gives an empty path, which FindExecutable takes as a request to search PATH.
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

}  // namespace Dravin::Platform::Browser
