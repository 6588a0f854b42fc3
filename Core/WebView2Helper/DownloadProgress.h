#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Dravin {

// One report of the fixed-version runtime download. A report of a stage alone carries
// only Status, the numbers being 0.
struct DownloadProgress {
    std::int64_t TotalBytes = 0;  // 0 when the server gives no length
    std::int64_t DownloadedBytes = 0;
    std::int32_t ProgressPercentage = 0;  // 0 to 50 while downloading
    std::string Status;

    bool operator==(const DownloadProgress&) const = default;
};

// Receives the reports, on whichever thread makes them; empty for none.
using DownloadProgressReceiver = std::function<void(const DownloadProgress&)>;

}  // namespace Dravin
