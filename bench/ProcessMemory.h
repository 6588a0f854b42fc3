#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A memory figure of process `pid` in MB: the line of /proc/<pid>/<file> that begins with
// `field` ("VmRSS:" of status, "Pss:" of smaps_rollup), given in kB; nothing once the
// process has gone.
inline std::optional<double> ProcessMemoryMb(pid_t pid, std::string_view file, std::string_view field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + std::string(file));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
    }
    return std::nullopt;
}

// The median of five readings of `read` a second apart, so that a moment's work (a dump
// being written, a collection) does not decide the figure; nothing when a reading fails.
template <typename Read>
std::optional<double> SettledMb(Read read) {
    std::vector<double> readings;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto reading = read();
        if (!reading) return std::nullopt;
        readings.push_back(*reading);
    }
    std::nth_element(readings.begin(), readings.begin() + 2, readings.end());
    return readings[2];
}
