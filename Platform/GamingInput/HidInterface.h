#pragma once

#include <cstdint>
#include <string>

namespace Dravin::Platform::GamingInput {

// A HID device interface, as the platform enumerates it. Its id carries the vendor and
// product ids as "VID_3A7F&PID_1101&".
struct HidInterface {
    std::string Id;
    std::string Name;
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
};

}  // namespace Dravin::Platform::GamingInput
