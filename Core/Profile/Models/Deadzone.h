#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Models {

// Dead zone and anti-dead zone at both ends of a trigger, stick or sensor range.
struct Deadzone {
    std::int32_t beginDeadzone = 0;
    std::int32_t endDeadzone = 0;
    std::int32_t beginAntiDeadzone = 0;
    std::int32_t endAntiDeadzone = 0;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("beginDeadzone", &Deadzone::beginDeadzone),
                          JsonField("endDeadzone", &Deadzone::endDeadzone),
                          JsonField("beginAntiDeadzone", &Deadzone::beginAntiDeadzone),
                          JsonField("endAntiDeadzone", &Deadzone::endAntiDeadzone)};
    }
};

}  // namespace Dravin::Profile::Models
