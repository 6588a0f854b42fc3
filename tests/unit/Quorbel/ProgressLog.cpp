/*
 * Keeps progress reports in one list shared by the whole process: record appends, take hands
 * everything over, both under one mutex. Reports stay until the next take, even across tests.
 */
#include "ProgressLog.h"

#include <mutex>
#include <utility>

namespace Quorbel::Testing {

namespace {
std::mutex mutex;
std::vector<ProgressReport> reports;
}  // namespace

std::ostream& operator<<(std::ostream& out, const ProgressReport& report) {
    return out << "{" << report.code << ", " << report.progress << ", \"" << report.text << "\"}";
}

void ProgressLog::record(int code, int progress, const char* text) {
    std::lock_guard lock(mutex);
    reports.push_back({code, progress, text});
}

std::vector<ProgressReport> ProgressLog::take() {
    std::lock_guard lock(mutex);
    // Leaves the list empty, so the next take returns only later reports.
    return std::exchange(reports, {});
}

std::vector<int> ProgressLog::values(const std::vector<ProgressReport>& list) {
    std::vector<int> progress;
    for (const auto& report : list) {
        progress.push_back(report.progress);
    }
    return progress;
}

}  // namespace Quorbel::Testing
