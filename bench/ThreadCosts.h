#pragma once

// CPU clocks of this process's own threads and its context switches, so that a benchmark
// can tell which thread spent what, and how often its threads waited.

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// The CPU clock of the calling thread, to be read from any thread.
inline clockid_t CallingThreadClock() {
    clockid_t clock{};
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
}

// The CPU clocks of this process's threads named `name` (the clock id of a thread id, as
// the C library makes it for pthread_getcpuclockid).
inline std::vector<clockid_t> ThreadClocksNamed(const std::string& name) {
    std::vector<clockid_t> clocks;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string found;
        std::getline(comm, found);
        if (found != name) continue;
        const auto tid = static_cast<clockid_t>(std::stoi(task.path().filename().string()));
        clocks.push_back(static_cast<clockid_t>((~tid << 3) | 6));
    }
    return clocks;
}

// The CPU clock of this process's thread named `name`; nothing when no thread has that name.
inline std::optional<clockid_t> ThreadClockNamed(const std::string& name) {
    const auto clocks = ThreadClocksNamed(name);
    if (clocks.empty()) return std::nullopt;
    return clocks.front();
}

inline double ClockSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU time of all of this process's threads (not its children's), in seconds.
inline double ProcessCpuSeconds() { return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// Context switches, voluntary (the thread waited) and not, of the process (RUSAGE_SELF) or
// of the calling thread (RUSAGE_THREAD).
inline double ContextSwitches(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
}
