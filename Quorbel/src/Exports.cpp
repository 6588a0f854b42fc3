// The C interface. Every export works on the process-wide core and lets no exception escape:
// a failure inside becomes a result code (-21, QB_ERROR_INIT_COMMNICATION; -8 for a frame
// that could not be taken), or 0 for a handle.

#include "GlobalCore.h"
#include "quorbel.h"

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

// Package loading and the upgrade engine are not part of this build yet; until they are, the
// functions that need them refuse.
constexpr int NotAvailable = QB_ERROR_NOT_SUPPORT;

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

QB_API int QB_loadFirmwareData(const uint8_t*, uint32_t) { return NotAvailable; }

QB_API int QB_getFirmwarePidVid(char*, uint32_t, char*, uint32_t) { return NotAvailable; }

QB_API int QB_getFirmwareDataCRC(uint16_t*, uint32_t*) { return NotAvailable; }

QB_API int QB_getFirmwareOrigCRC(uint16_t*, uint32_t*) { return NotAvailable; }

QB_API QB_DEVICE_HANDLE QB_openDevice(const char*) { return 0; }

QB_API int QB_closeDevice(QB_DEVICE_HANDLE) { return NotAvailable; }

QB_API int QB_resetDevice(QB_DEVICE_HANDLE) { return NotAvailable; }

QB_API int QB_getDevicePidVid(QB_DEVICE_HANDLE, char*, uint32_t, char*, uint32_t) { return NotAvailable; }

QB_API int QB_upgradeDeviceByHandle(QB_DEVICE_HANDLE, UpgradeCallbackFunc) { return NotAvailable; }

QB_API int QB_upgradeDevice(const char*, UpgradeCallbackFunc) { return NotAvailable; }

}  // extern "C"
