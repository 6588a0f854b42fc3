/*
 * Holds a calibration request as two plain fields and pairs each field with its JSON key in one
 * constexpr tuple.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Devices/CalibrationOpration.h"

#include <string>
#include <tuple>

namespace Dravin::Devices {

// The payload of "calibrate".
struct CalibrationRequest {
    // Start stands until another value is set; calPart begins empty, which is none of the four
    // parts.
    Devices::CalibrationOpration calType = Devices::CalibrationOpration::Start;
    // "triggers", "sticks", "motion" or "triggers_sticks".
    std::string calPart;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("calType", &CalibrationRequest::calType),
                          JsonField("calPart", &CalibrationRequest::calPart)};
    }
};

}  // namespace Dravin::Devices
