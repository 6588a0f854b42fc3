/*
 * Holds the switch, mode and range that TriggerProfile embeds as its optional hairTrigger.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Models {

// The hair trigger of an analogue trigger.
struct HairTrigger {
    // Kept apart from presence: a hair trigger can be present with its range filled in and still
    // be off.
    bool enabled = false;
    std::int32_t mode = 0;
    std::int32_t beginRange = 0;
    std::int32_t endRange = 0;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("enabled", &HairTrigger::enabled), JsonField("mode", &HairTrigger::mode),
                          JsonField("beginRange", &HairTrigger::beginRange),
                          JsonField("endRange", &HairTrigger::endRange)};
    }
};

}  // namespace Dravin::Profile::Models
