#pragma once

#include <cstdint>
#include <string>

namespace Dravin::Dfu {

// The firmware-upgrade library's result codes, by the library's own names.
enum class QB_ErrorCode : std::int32_t {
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
    QB_ERROR_FIRMWARE_MISMATCHED = -27,
};

// The member's name; the decimal value for a number that names no member ("12").
std::string ToString(QB_ErrorCode code);

}  // namespace Dravin::Dfu
