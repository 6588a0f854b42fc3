// The C interface. Every export works on the process-wide core and lets no exception escape:
// a failure inside becomes a result code (-21, QB_ERROR_INIT_COMMNICATION; -8 for a frame
// that could not be taken), or 0 for a handle. A null buffer with a non-zero length is
// refused with -8.

#include "GlobalCore.h"
#include "quorbel.h"

#include <optional>
#include <span>

namespace {

template <typename Result, typename Body>
Result guarded(Result onFailure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

template <typename Body>
void guardedVoid(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        // Nothing to report through a function without a result.
    }
}

Quorbel::QuorbelCore& core() { return Quorbel::globalCore(); }

// A caller's buffer: none when its pointer is null but its length is not 0.
template <typename Char>
std::optional<std::span<Char>> bufferOf(Char* data, std::uint32_t length) {
    if (data == nullptr) {
        return length == 0 ? std::optional<std::span<Char>>(std::span<Char>()) : std::nullopt;
    }
    return std::span<Char>(data, length);
}

}  // namespace

extern "C" {

QB_API int QB_registerGipOperations(GIP_OPEN_FUNC open, GIP_CLOSE_FUNC close, GIP_WRITE_FUNC write) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION),
                   [&] { return core().link().registerOperations(open, close, write); });
}

QB_API int QB_handleGipData(const uint8_t* data, uint32_t length) {
    return guarded(static_cast<int>(QB_ERROR_INVALID_PARAMS),
                   [&] { return core().link().handleGipData(data, length); });
}

QB_API void QB_setSdkAndToolId(uint32_t sdkId, uint16_t toolId) {
    guardedVoid([&] { core().setSdkAndToolId(sdkId, toolId); });
}

QB_API void QB_setDualUbootEnabled(uint32_t enabled) {
    guardedVoid([&] { core().setDualUbootEnabled(enabled); });
}

QB_API void QB_setDualBackupBurning(uint32_t enabled) {
    guardedVoid([&] { core().setDualBackupBurning(enabled); });
}

QB_API int QB_loadFirmwareData(const uint8_t* data, uint32_t length) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION), [&] {
        // A null package is no package: it is refused like a file too short to be one.
        std::span<const uint8_t> file =
            data != nullptr ? std::span<const uint8_t>(data, length) : std::span<const uint8_t>();
        return core().loadFirmwareData(file);
    });
}

QB_API int QB_getFirmwarePidVid(char* pid, uint32_t pidLength, char* vid, uint32_t vidLength) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION), [&] {
        auto pidBuffer = bufferOf(pid, pidLength);
        auto vidBuffer = bufferOf(vid, vidLength);
        if (!pidBuffer || !vidBuffer) {
            return static_cast<int>(QB_ERROR_INVALID_PARAMS);
        }
        return core().getFirmwarePidVid(*pidBuffer, *vidBuffer);
    });
}

QB_API int QB_getFirmwareDataCRC(uint16_t* crc16, uint32_t* crc32) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION),
                   [&] { return core().getFirmwareDataCrc(crc16, crc32); });
}

QB_API int QB_getFirmwareOrigCRC(uint16_t* crc16, uint32_t* crc32) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION),
                   [&] { return core().getFirmwareOrigCrc(crc16, crc32); });
}

QB_API QB_DEVICE_HANDLE QB_openDevice(const char* deviceName) {
    return guarded(QB_DEVICE_HANDLE{0}, [&] { return core().devices().open(deviceName); });
}

QB_API int QB_closeDevice(QB_DEVICE_HANDLE handle) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION), [&] { return core().devices().close(handle); });
}

QB_API int QB_resetDevice(QB_DEVICE_HANDLE handle) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION), [&] { return core().devices().reset(handle); });
}

QB_API int QB_getDevicePidVid(QB_DEVICE_HANDLE handle, char* pid, uint32_t pidLength, char* vid, uint32_t vidLength) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION), [&] {
        auto pidBuffer = bufferOf(pid, pidLength);
        auto vidBuffer = bufferOf(vid, vidLength);
        if (!pidBuffer || !vidBuffer) {
            return static_cast<int>(QB_ERROR_INVALID_PARAMS);
        }
        return core().getDevicePidVid(handle, *pidBuffer, *vidBuffer);
    });
}

QB_API int QB_upgradeDeviceByHandle(QB_DEVICE_HANDLE handle, UpgradeCallbackFunc callback) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION),
                   [&] { return core().upgradeDeviceByHandle(handle, callback); });
}

QB_API int QB_upgradeDevice(const char* deviceName, UpgradeCallbackFunc callback) {
    return guarded(static_cast<int>(QB_ERROR_INIT_COMMNICATION),
                   [&] { return core().upgradeDevice(deviceName, callback); });
}

}  // extern "C"
