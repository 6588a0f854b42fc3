#pragma once

#include <cstdint>
#include <string>

namespace Quorbel::Link {

// What a device handle stands for: the host's link handle and the name it was opened with,
// kept so that the link can be opened again after the controller restarts.
struct DeviceRecord {
    std::uintptr_t gipHandle = 0;
    std::string deviceName;
};

}  // namespace Quorbel::Link
