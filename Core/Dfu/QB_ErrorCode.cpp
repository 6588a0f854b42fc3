/*
 * Names a result code for the log by using its negated value as an index into a table, and falls
 * back to the decimal number outside that table.
 */
#include "Core/Dfu/QB_ErrorCode.h"

#include <array>
#include <string_view>

namespace Dravin::Dfu {

std::string ToString(QB_ErrorCode code) {
    // By value, from 0 down to -27.
    static constexpr std::array<std::string_view, 28> names{
        "QB_ERROR_SUCCESS",
        "QB_ERROR_FAILED",
        "QB_ERROR_SDK_MISMATCH",
        "QB_ERROR_KEY_MISMATCH",
        "QB_ERROR_FIRMWARE_MISMACTHED",
        "QB_ERROR_OPEN_DEVICE",
        "QB_ERROR_INVALID_FIRMWARE",
        "QB_ERROR_ALLOC_MEMORY",
        "QB_ERROR_INVALID_PARAMS",
        "QB_ERROR_INVALID_DEVICE_INFO",
        "QB_ERROR_WRITE",
        "QB_ERROR_READ",
        "QB_ERROR_BUFFER_TO_SAMLL",
        "QB_ERROR_FLASH_TO_SMALL",
        "QB_ERROR_ERASE",
        "QB_ERROR_CRC",
        "QB_ERROR_DATA_CRC",
        "QB_ERROR_FINISH",
        "QB_ERROR_NO_FIRMWARE",
        "QB_ERROR_NOT_SUPPORT",
        "QB_ERROR_INIT_DEVICE",
        "QB_ERROR_INIT_COMMNICATION",
        "QB_ERROR_OUT_OF_DEVICE",
        "QB_ERROR_NOT_DESIRED_DEVICE",
        "QB_ERROR_NOT_SUPPORT_DEVICE",
        "QB_ERROR_CHIP_MISMACTHED",
        "QB_ERROR_NO_FIRMWARE_IN_DEVICE",
        "QB_ERROR_FIRMWARE_MISMATCHED",
    };
    // Widened to 64 bits so that negating the lowest 32-bit value cannot overflow.
    const auto value = static_cast<std::int64_t>(code);
    // The table's order must follow the enum: -5 reads names[5], "QB_ERROR_OPEN_DEVICE". A
    // positive code or -28 is outside it and comes back as digits.
    if (value <= 0 && -value < static_cast<std::int64_t>(names.size())) return std::string(names[-value]);
    return std::to_string(value);
}

}  // namespace Dravin::Dfu
