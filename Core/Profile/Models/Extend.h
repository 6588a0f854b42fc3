/*
 * Collects switches and numbers that apply to the whole controller and that BasicInfo holds as its
 * extend entry. Everything starts false or zero, so a default object turns no switch on.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Models {

// Controller-wide settings.
struct Extend {
    bool swapLS2DPad = false;
    bool dpadDiagonalLockEnable = false;
    // Independent of switchAbxyChange: the two flags have separate keys, and setting one leaves
    // the other alone.
    bool xinputAbxyChange = false;
    bool switchAbxyChange = false;
    std::int32_t reportRate = 0;
    std::int32_t autoSleep = 0;
    bool sensorQuickMode = false;
    std::int32_t stickResolution = 0;
    std::int32_t animationIndex = 0;

    // A key string is the only link between a member and its JSON entry, so a member missing here
    // has no key.
    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("swapLS2DPad", &Extend::swapLS2DPad),
                          JsonField("dpadDiagonalLockEnable", &Extend::dpadDiagonalLockEnable),
                          JsonField("xinputAbxyChange", &Extend::xinputAbxyChange),
                          JsonField("switchAbxyChange", &Extend::switchAbxyChange),
                          JsonField("reportRate", &Extend::reportRate),
                          JsonField("autoSleep", &Extend::autoSleep),
                          JsonField("sensorQuickMode", &Extend::sensorQuickMode),
                          JsonField("stickResolution", &Extend::stickResolution),
                          JsonField("animationIndex", &Extend::animationIndex)};
    }
};

}  // namespace Dravin::Profile::Models
