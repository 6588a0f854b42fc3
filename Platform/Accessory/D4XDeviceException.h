#pragma once

#include <stdexcept>
#include <string>

namespace Dravin::Platform::Accessory {

// A failure the accessory component reports with its result code in the text, which
// callers match on.
class D4XDeviceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // The controller is no longer connected.
    static D4XDeviceException NotConnected() { return D4XDeviceException("0x8007048F: The device is not connected."); }
    // The object stands for a controller that has since come back as another device.
    static D4XDeviceException InvalidHandle() { return D4XDeviceException("0x80070006: The handle is invalid."); }
};

}  // namespace Dravin::Platform::Accessory
