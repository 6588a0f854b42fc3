/* Quorbel: firmware-upgrade library for GIP game controllers. C interface.
 *
 * Every function runs on the calling thread and blocks it for the whole operation, except
 * QB_handleGipData, which the host calls from its message thread for every link frame the
 * controller sends. All state is process-global: one host drives one controller at a time.
 * No function lets an exception escape; failures are result codes: a handle that is not open,
 * and a null PID or VID buffer with a non-zero length, are refused with -8 before anything is
 * sent; an error raised inside (running out of memory) becomes -21, QB_ERROR_INIT_COMMNICATION
 * (a handle of 0 from QB_openDevice).
 *
 * Texts handed to the progress callback are NUL-terminated UTF-8 (the library's own texts
 * are plain ASCII; a controller's result text is passed on byte for byte). */
#ifndef QUORBEL_H
#define QUORBEL_H

#include <stdint.h>

#if defined(QUORBEL_BUILDING)
#define QB_API __attribute__((visibility("default")))
#else
#define QB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. 0 is success, failures are negative. Besides these, 12 (no acceptable reply),
 * 87 (package or reply unusable), 111 (data too long for a write command), 122 (no memory for
 * a descrambled copy) and any non-zero result of the host's write callback reach the caller
 * unchanged. */
typedef enum QB_ErrorCode {
    QB_ERROR_SUCCESS = 0,
    QB_ERROR_FAILED = -1,
    QB_ERROR_SDK_MISMATCH = -2,
    QB_ERROR_KEY_MISMATCH = -3,
    QB_ERROR_FIRMWARE_MISMACTHED = -4,
    QB_ERROR_OPEN_DEVICE = -5,
    QB_ERROR_INVALID_FIRMWARE = -6,
    QB_ERROR_ALLOC_MEMORY = -7,
    QB_ERROR_INVALID_PARAMS = -8,
    QB_ERROR_INVALID_DEVICE_INFO = -9,
    QB_ERROR_WRITE = -10,
    QB_ERROR_READ = -11,
    QB_ERROR_BUFFER_TO_SAMLL = -12,
    QB_ERROR_FLASH_TO_SMALL = -13,
    QB_ERROR_ERASE = -14,
    QB_ERROR_CRC = -15,
    QB_ERROR_DATA_CRC = -16,
    QB_ERROR_FINISH = -17,
    QB_ERROR_NO_FIRMWARE = -18,
    QB_ERROR_NOT_SUPPORT = -19,
    QB_ERROR_INIT_DEVICE = -20,
    QB_ERROR_INIT_COMMNICATION = -21,
    QB_ERROR_OUT_OF_DEVICE = -22,
    QB_ERROR_NOT_DESIRED_DEVICE = -23,
    QB_ERROR_NOT_SUPPORT_DEVICE = -24,
    QB_ERROR_CHIP_MISMACTHED = -25,
    QB_ERROR_NO_FIRMWARE_IN_DEVICE = -26,
    QB_ERROR_FIRMWARE_MISMATCHED = -27
} QB_ErrorCode;

/* Opens the link to the named device; returns a link handle, 0 on failure. */
typedef uintptr_t (*GIP_OPEN_FUNC)(const char* deviceName);
/* Closes a link handle; the result is ignored. */
typedef int (*GIP_CLOSE_FUNC)(uintptr_t linkHandle);
/* Hands one 56-byte link frame to the transport; 0 on success, anything else is a failure
 * that the library passes on. The frame is valid only during the call. */
typedef int (*GIP_WRITE_FUNC)(uintptr_t linkHandle, const uint8_t* frame, uint32_t length);
/* Progress: a result code, a percentage (0 to 100) and a NUL-terminated text. */
typedef void (*UpgradeCallbackFunc)(int code, int progress, const char* text);

/* An opened device; 0 and the value with all bits set are invalid. */
typedef uintptr_t QB_DEVICE_HANDLE;

/* Stores the host's link callbacks (null ones too) and resets the link's state; always 0. */
QB_API int QB_registerGipOperations(GIP_OPEN_FUNC open, GIP_CLOSE_FUNC close, GIP_WRITE_FUNC write);
/* Takes the controller's link frame, the last 56 bytes of data; 0 (also when dropped out of order), -8 if refused. */
QB_API int QB_handleGipData(const uint8_t* data, uint32_t length);
/* Sets the product line's SDK id and tool id, which the next connect handshake uses. */
QB_API void QB_setSdkAndToolId(uint32_t sdkId, uint16_t toolId);
/* Non-zero selects the triple layout, 0 the single one, for the package and upgrade functions. */
QB_API void QB_setDualUbootEnabled(uint32_t enabled);
/* Non-zero makes the triple-layout upgrade write the slot image into both directory slots, with a reset between. */
QB_API void QB_setDualBackupBurning(uint32_t enabled);
/* Checks a package file and loads a copy for the selected layout; 0, 87 (single) or -8 (triple) if unusable. */
QB_API int QB_loadFirmwareData(const uint8_t* data, uint32_t length);
/* Copies the loaded package's PID (up to 17 bytes) and VID (up to 5) texts; 0, or -18 when none is loaded. */
QB_API int QB_getFirmwarePidVid(char* pid, uint32_t pidLength, char* vid, uint32_t vidLength);
/* The CRC-16 and CRC-32 of the loaded package file (either pointer may be null); 0, or -18 when none is loaded. */
QB_API int QB_getFirmwareDataCRC(uint16_t* crc16, uint32_t* crc32);
/* The CRCs the loaded package's authentication record holds (0 without one; either may be null); 0, or -18. */
QB_API int QB_getFirmwareOrigCRC(uint16_t* crc16, uint32_t* crc32);
/* Opens the link to the named device and connects to its boot code; the handle, or 0 on any failure. */
QB_API QB_DEVICE_HANDLE QB_openDevice(const char* deviceName);
/* Closes the device's link through the close callback and frees the handle; 0, or -8 for a handle not open. */
QB_API int QB_closeDevice(QB_DEVICE_HANDLE handle);
/* Tells the controller to restart; 0 (also when a write fails), -7, or -8 for a handle not open. */
QB_API int QB_resetDevice(QB_DEVICE_HANDLE handle);
/* Asks the controller for its PID and VID texts (up to 16 and 4 bytes, the rest zeroed); 0, or the query's failure. */
QB_API int QB_getDevicePidVid(QB_DEVICE_HANDLE handle, char* pid, uint32_t pidLength, char* vid, uint32_t vidLength);
/* Upgrades the opened device with the loaded package, reporting each step (callback may be null); 0, or the code.
 * When the layout resets the controller half-way, each try to open the link again (each
 * reported as "re-open device") first proves that the controller reached is the one reset: its
 * flash must show the checksums it showed just before the reset. Within a try the next report
 * tells how it went: -23, QB_ERROR_NOT_DESIRED_DEVICE, when the controller reached shows another
 * flash (nothing is written to it and the next try follows), or the upgrade's next step (code 0)
 * once the controller reset is back. */
QB_API int QB_upgradeDeviceByHandle(QB_DEVICE_HANDLE handle, UpgradeCallbackFunc callback);
/* Opens the named device, upgrades it as QB_upgradeDeviceByHandle does and closes it; 0, or the code reported. */
QB_API int QB_upgradeDevice(const char* deviceName, UpgradeCallbackFunc callback);

#ifdef __cplusplus
}
#endif

#endif /* QUORBEL_H */
