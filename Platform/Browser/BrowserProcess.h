#pragma once

#include "Platform/ChildEnvironment.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Dravin::Platform::Browser {

// A started browser with its DevTools pipe: the browser reads commands on its fd 3 and
// writes answers and events on its fd 4. Our ends are close-on-exec, and the browser ends
// on its own once they close, so it does not outlive our process however that ends.
class BrowserProcess {
public:
    // Starts `executable` with `arguments` in the environment of a child (ChildEnvironment)
    // with `variables` set and without the proxy variables; its standard error goes to
    // `errorLog` (replaced), its standard input and output to /dev/null. Throws
    // std::system_error when the process cannot be started.
    static std::unique_ptr<BrowserProcess> Start(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& errorLog,
                                                 const ChildEnvironment::Variables& variables = {});
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Our ends of the pipe; each may be taken once, and the taker closes it.
    int TakeCommandFd();
    int TakeEventFd();

    pid_t Pid() const { return pid_; }

    // Waits up to `bound` for the browser to end and reaps it: its wait status (as
    // waitpid gives it), or nothing while it still runs. Any thread.
    std::optional<int> WaitForExit(std::chrono::milliseconds bound);

    // Waits up to `grace` for the browser to end (it does once asked to close, or once its
    // pipe closes), then kills it. Safe to call more than once, from any thread.
    void Terminate(std::chrono::milliseconds grace);

    // A wait status in words: "exit status 1", "signal 9 (Killed)", or "status unknown"
    // for a process that someone else reaped.
    static std::string DescribeStatus(int status);

private:
    BrowserProcess(pid_t pid, int commandFd, int eventFd) : pid_(pid), commandFd_(commandFd), eventFd_(eventFd) {}

    // With mutex_ held.
    std::optional<int> waitLocked(std::chrono::milliseconds bound);

    pid_t pid_;
    int commandFd_;
    int eventFd_;

    std::mutex mutex_;  // guards what follows
    std::optional<int> status_;
};

}  // namespace Dravin::Platform::Browser
