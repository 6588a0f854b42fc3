#pragma once

namespace Dravin::Services {

// Detection of controllers stuck in XInput mode.
//
// For now Init only honours the console rule: the game-controller watch, the HID watcher
// and the detection notice come with the device layer.
class XInputDeviceService {
public:
    XInputDeviceService() = default;
    virtual ~XInputDeviceService() = default;
    XInputDeviceService(const XInputDeviceService&) = delete;
    XInputDeviceService& operator=(const XInputDeviceService&) = delete;

    // Starts the watch; does nothing on the console. Run on a pool thread by the hub.
    virtual void Init();
};

}  // namespace Dravin::Services
