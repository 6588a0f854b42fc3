/*
 * Holds four strengths and the mode flags of the trigger motors for BasicInfo's motor entry. By
 * default the strengths are zero and the flags false.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Models {

// Motor strengths of the two main and the two trigger motors, and the trigger motors' modes.
struct Motor {
    std::int32_t leftMotor = 0;
    std::int32_t rightMotor = 0;
    std::int32_t ltMotor = 0;
    std::int32_t rtMotor = 0;
    // The two flags of a trigger motor are separate values, and this type lets both be true at
    // once; left and right are set independently too.
    bool ltMotorForcibly = false;
    bool ltMotorSync = false;
    bool rtMotorForcibly = false;
    bool rtMotorSync = false;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("leftMotor", &Motor::leftMotor),
                          JsonField("rightMotor", &Motor::rightMotor),
                          JsonField("ltMotor", &Motor::ltMotor),
                          JsonField("rtMotor", &Motor::rtMotor),
                          JsonField("ltMotorForcibly", &Motor::ltMotorForcibly),
                          JsonField("ltMotorSync", &Motor::ltMotorSync),
                          JsonField("rtMotorForcibly", &Motor::rtMotorForcibly),
                          JsonField("rtMotorSync", &Motor::rtMotorSync)};
    }
};

}  // namespace Dravin::Profile::Models
