#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Quorbel::Testing {

struct ProgressReport {
    int code;
    int progress;
    std::string text;

    bool operator==(const ProgressReport&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ProgressReport& report);

// Collects what the library reports to its progress callback, a plain function.
class ProgressLog {
public:
    static void record(int code, int progress, const char* text);
    static std::vector<ProgressReport> take();
    // The progress values alone, in order.
    static std::vector<int> values(const std::vector<ProgressReport>& reports);
};

}  // namespace Quorbel::Testing
