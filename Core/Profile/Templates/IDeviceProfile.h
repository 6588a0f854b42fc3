#pragma once

#include <cstdint>

namespace Dravin::Profile::Templates {

// A profile image, as the device side sees it: which slot it is read from or written to.
class IDeviceProfile {
public:
    virtual ~IDeviceProfile() = default;

    // A ProfileNumber value; set by the image's user, never stored in its bytes.
    std::int32_t ProfileIndex = 0;

protected:
    IDeviceProfile() = default;
    IDeviceProfile(const IDeviceProfile&) = default;
    IDeviceProfile& operator=(const IDeviceProfile&) = default;
};

}  // namespace Dravin::Profile::Templates
