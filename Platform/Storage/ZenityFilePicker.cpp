/*
 * Runs the dialog as a child process and reads the chosen path from a pipe on its standard output.
 * PickSingleFileAsync checks for a display, makes the pipe, spawns the program and returns at
 * once. A detached thread then reads the output to its end, reaps the child and lets zenityAnswer
 * turn exit status and text into a path or nothing. Failures to start take the same way out: a log
 * line and an empty answer, not a failed task.
 */
#include "Platform/Storage/ZenityFilePicker.h"

#include "Core/Architecture/Logger/Log.h"
#include "Platform/ChildEnvironment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace Dravin::Platform::Storage {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Architecture::Logger::Log;

namespace {

using ZenityPickedPath = std::optional<std::filesystem::path>;

// A variable set to empty text counts as missing.
bool zenityHasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

std::string zenityUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Everything the child writes on the pipe, until it closes it.
std::string zenityReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the pipe; an error also ends the loop, and what was read so far is
        // returned.
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

int zenityWaitFor(pid_t pid) {
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // -1 marks a failed wait; zenityAnswer tests for it before it decodes the status.
    return waited == pid ? status : -1;
}

// The chosen path from zenity's end; nothing, with the reason logged, when there is none.
ZenityPickedPath zenityAnswer(const std::string& program, int status, std::string output) {
    if (status == -1 || !WIFEXITED(status)) {
        Log::Information("File picker: {0} ended abnormally, nothing picked", program);
        return std::nullopt;
    }
    // Status 1 is both the user's cancel and GTK's failure to open the display.
    if (WEXITSTATUS(status) == 1) {
        Log::Information("File picker: {0} was cancelled or could not open its dialog, nothing picked", program);
        return std::nullopt;
    }
    if (WEXITSTATUS(status) != 0) {
        Log::Information("File picker: {0} failed with exit status {1}, nothing picked", program, WEXITSTATUS(status));
        return std::nullopt;
    }
    // Only one newline goes, the one that ends the output; a further one would belong to the file
    // name.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty()) {
        Log::Information("File picker: {0} gave no path, nothing picked", program);
        return std::nullopt;
    }
    return std::filesystem::path(output);
}

}  // namespace

// The text before the bar is the filter's shown name, the rest its patterns: {".ufw"} gives
// "--file-filter=*.ufw | *.ufw *.UFW".
std::vector<std::string> ZenityFilePicker::Arguments(const std::vector<std::string>& fileTypes) {
    // GTK matches the patterns with case, so each type also goes in upper case.
    std::string name;
    std::vector<std::string> patterns;
    for (const auto& type : fileTypes) {
        name += (name.empty() ? "*" : " *") + type;
        for (const auto& spelling : {type, zenityUpper(type)}) {
            // Skips repeats, such as ".123", whose upper case is the same, or a type listed twice.
            if (std::find(patterns.begin(), patterns.end(), "*" + spelling) == patterns.end()) {
                patterns.push_back("*" + spelling);
            }
        }
    }
    std::string filter = "--file-filter=" + name + " |";
    for (const auto& pattern : patterns) filter += " " + pattern;
    return {"--file-selection", "--title=Open", filter};
}

Task<ZenityPickedPath> ZenityFilePicker::PickSingleFileAsync(const std::vector<std::string>& fileTypes) {
    if (!zenityHasDisplay()) {
        Log::Information("File picker: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), nothing picked");
        return Task<ZenityPickedPath>::FromResult(std::nullopt);
    }
    int output[2];
    // O_CLOEXEC keeps both ends out of other children started meanwhile; a stray write end would
    // hold back the end of file. The copy that dup2 makes on standard output lacks the flag, so
    // the dialog keeps it.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        Log::Information("File picker: cannot make a pipe for {0}: {1}, nothing picked", program_,
                         std::generic_category().message(errno));
        return Task<ZenityPickedPath>::FromResult(std::nullopt);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> texts{program_};
    for (auto& argument : Arguments(fileTypes)) texts.push_back(std::move(argument));
    // Pointers are taken only once texts is complete, since adding to it could move the strings.
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const ChildEnvironment environment;
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environment.Pointers());
    // The parent's own write end must be closed as well after the spawn: while it is open,
    // zenityReadAll never sees the end of the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (error != 0) {
        ::close(output[0]);
        Log::Information("File picker: cannot start {0}: {1}, nothing picked", program_,
                         std::generic_category().message(error));
        return Task<ZenityPickedPath>::FromResult(std::nullopt);
    }
    // The dialog stays open as long as the user likes: a waiting thread of its own rather
    // than a pool thread held for minutes.
    TaskCompletionSource<ZenityPickedPath> picked;
    // Everything the thread needs is copied or moved in, as the picker may be gone by then; the
    // thread now owns the read end.
    std::thread([pid, fd = output[0], program = program_, picked] {
        // Read before waiting: a child blocked on a full pipe would never exit, and the wait would
        // not return.
        auto text = zenityReadAll(fd);
        ::close(fd);
        picked.TrySetResult(zenityAnswer(program, zenityWaitFor(pid), std::move(text)));
    }).detach();
    return picked.GetTask();
}

}  // namespace Dravin::Platform::Storage
