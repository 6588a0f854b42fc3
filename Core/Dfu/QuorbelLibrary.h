#pragma once

#include "quorbel.h"

#include <cstdint>

namespace Dravin::Dfu {

// The functions of the firmware-upgrade library that the host calls, as one table. The
// program links the library at load time, so a missing library or function stops it from
// starting; tests put in a table of their own.
struct QuorbelLibrary {
    int (*QB_registerGipOperations)(GIP_OPEN_FUNC open, GIP_CLOSE_FUNC close, GIP_WRITE_FUNC write);
    int (*QB_handleGipData)(const std::uint8_t* data, std::uint32_t length);
    void (*QB_setSdkAndToolId)(std::uint32_t sdkId, std::uint16_t toolId);
    void (*QB_setDualUbootEnabled)(std::uint32_t enabled);
    int (*QB_loadFirmwareData)(const std::uint8_t* data, std::uint32_t length);
    int (*QB_getFirmwarePidVid)(char* pid, std::uint32_t pidLength, char* vid, std::uint32_t vidLength);
    int (*QB_getFirmwareDataCRC)(std::uint16_t* crc16, std::uint32_t* crc32);
    QB_DEVICE_HANDLE (*QB_openDevice)(const char* deviceName);
    int (*QB_closeDevice)(QB_DEVICE_HANDLE handle);
    int (*QB_resetDevice)(QB_DEVICE_HANDLE handle);
    int (*QB_upgradeDeviceByHandle)(QB_DEVICE_HANDLE handle, UpgradeCallbackFunc callback);

    // The library the program is linked with.
    static const QuorbelLibrary& Linked();
};

}  // namespace Dravin::Dfu
