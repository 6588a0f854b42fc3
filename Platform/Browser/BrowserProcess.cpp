/*
 * Starts the browser with one pipe in each direction, gives out our two ends, and reaps the
 * process. Start keeps the descriptors in Pipe guards until the new object takes ours, so a failed
 * spawn closes all four. WaitForExit and Terminate both go through waitLocked, which keeps the
 * wait status in status_ under mutex_. Once that is set, the pid is neither waited on nor
 * signalled again, as the system may have given the number to another process.
 */
#include "Platform/Browser/BrowserProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

namespace Dravin::Platform::Browser {

namespace {

constexpr int unknownStatus = -1;

// The browser shows the application's own page, which is served from within: the user's
// proxy would see nothing but what the browser should not ask for anyway.
constexpr std::string_view proxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",    "FTP_PROXY",     "all_proxy",
    "ALL_PROXY",  "no_proxy",   "NO_PROXY",    "auto_proxy",  "SOCKS_SERVER", "SOCKS_VERSION",
};

// Pipe ends numbered 3 or 4 in our process would be clobbered by, or escape, the dup2
// onto the child's 3 and 4; keep them above.
int movedHigh(int fd) {
    // Gives the lowest free descriptor from 10 up: 3 becomes 10, or 11 when 10 is in use.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    // Saved first, because close may change errno.
    int error = errno;
    close(fd);
    if (moved < 0) throw std::system_error(error, std::generic_category(), "cannot move a browser pipe descriptor");
    return moved;
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot create the browser pipe");
        read = movedHigh(fds[0]);
        write = movedHigh(fds[1]);
    }
    ~Pipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
    // Leaves -1 behind, so the destructor does not close a descriptor that now has another owner.
    int take(int& fd) {
        int taken = fd;
        fd = -1;
        return taken;
    }
};

}  // namespace

std::unique_ptr<BrowserProcess> BrowserProcess::Start(const std::filesystem::path& executable,
                                                      const std::vector<std::string>& arguments,
                                                      const std::filesystem::path& errorLog,
                                                      const ChildEnvironment::Variables& variables) {
    // A write to a pipe whose browser has gone must fail with EPIPE, not end our process.
    signal(SIGPIPE, SIG_IGN);

    Pipe commands;  // we write, the browser reads on 3
    Pipe events;    // the browser writes on 4, we read

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The copies made by dup2 lose close-on-exec, so 3 and 4 survive into the browser while the
    // original ends close there. Were our write end to stay open in the browser, it would never
    // see its command pipe close.
    posix_spawn_file_actions_adddup2(&actions, commands.read, 3);
    posix_spawn_file_actions_adddup2(&actions, events.write, 4);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so without this the browser would inherit the
    // SIG_IGN set above.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = executable.string();
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Taken only once texts is complete: growing the vector later could move the strings and leave
    // these pointers dangling.
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    const ChildEnvironment environment(variables, proxyVariables);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environment.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "cannot start the browser " + program);

    // The browser's ends stay in the guards and close on return; an open copy of its write end
    // here would keep us from seeing end of file when it exits.
    return std::unique_ptr<BrowserProcess>(
        new BrowserProcess(pid, commands.take(commands.write), events.take(events.read)));
}

BrowserProcess::~BrowserProcess() {
    if (commandFd_ >= 0) close(commandFd_);
    if (eventFd_ >= 0) close(eventFd_);
    // With no grace the browser is checked once and, if it still runs, killed.
    Terminate(std::chrono::milliseconds(0));
}

int BrowserProcess::TakeCommandFd() {
    int fd = commandFd_;
    commandFd_ = -1;
    return fd;
}

int BrowserProcess::TakeEventFd() {
    int fd = eventFd_;
    eventFd_ = -1;
    return fd;
}

std::optional<int> BrowserProcess::WaitForExit(std::chrono::milliseconds bound) {
    // Held for the whole wait, so a Terminate on another thread can be held up for as long as
    // `bound`.
    std::lock_guard lock(mutex_);
    return waitLocked(bound);
}

void BrowserProcess::Terminate(std::chrono::milliseconds grace) {
    std::lock_guard lock(mutex_);
    if (waitLocked(grace)) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Blocks until the killed browser is reaped, so no zombie stays behind.
    status_ = waitpid(pid_, &status, 0) == pid_ ? status : unknownStatus;
}

std::optional<int> BrowserProcess::waitLocked(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!status_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = status;
        } else if (done < 0 && errno == ECHILD) {
            // Reaped by someone else: its status is lost.
            status_ = unknownStatus;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            // Tested after waitpid, so a bound of zero still checks once.
            break;
        } else {
            // Short steps: the exit of the program waits on this.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return status_;
}

std::string BrowserProcess::DescribeStatus(int status) {
    // Must come first: the wait macros would read a meaning into -1.
    if (status == unknownStatus) return "status unknown";
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    }
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace Dravin::Platform::Browser
