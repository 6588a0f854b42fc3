/*
 * Starts the opener program directly with one argument and reports its exit through a task. Both
 * launch methods go through run(), which spawns the child and leaves a detached thread to wait for
 * it, so the caller is not held.
 */
#include "Platform/Storage/XdgOpenLauncher.h"

#include "Core/Architecture/Logger/Log.h"
#include "Platform/ChildEnvironment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace Dravin::Platform::Storage {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Architecture::Logger::Log;

Task<bool> XdgOpenLauncher::LaunchUriAsync(const Uri& uri) { return run(uri.ToString()); }

Task<bool> XdgOpenLauncher::LaunchFolderAsync(const std::filesystem::path& folder) {
    // Absolute, so the argument can never be read as an option.
    return run(std::filesystem::absolute(folder).string());
}

Task<bool> XdgOpenLauncher::run(const std::string& argument) const {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets /dev/null for its standard streams, so it neither reads this process's input
    // nor writes into its output.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv needs writable char pointers, hence the local copies, which live past the spawn call.
    std::string program = program_;
    std::string text = argument;
    char* argv[] = {program.data(), text.data(), nullptr};
    const ChildEnvironment environment;
    pid_t pid = 0;
    // The error is the return value, not errno.
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environment.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Log::Warning("Cannot start {0} to open {1}: {2}", program_, argument, std::generic_category().message(error));
        return Task<bool>::FromResult(false);
    }
    // The launch is rare and the program may take its time: one waiting thread each.
    TaskCompletionSource<bool> exited;
    // Captures by value, as the thread may outlive the launcher. Waiting also reaps the child,
    // which would otherwise stay a zombie.
    std::thread([pid, exited] {
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        // The status is read only when waitpid returned this child; death by a signal counts as
        // false.
        exited.TrySetResult(waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    return exited.GetTask();
}

}  // namespace Dravin::Platform::Storage
