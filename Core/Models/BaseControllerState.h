#pragma once

#include "Core/Models/KeyState.h"
#include "Core/Models/RgbMap.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace Dravin::Models {

// One parsed input report; a value, copied whole on assignment.
struct BaseControllerState {
    std::int32_t AudioJackStatus = 0;
    std::int32_t CalMode = 0;
    std::uint8_t CalStatus = 0;
    std::int32_t ChargeStatus = 0;
    std::int32_t Battery = 0;
    std::int32_t AnimationIndex = 0;
    // Colour per light zone; absent (null on the page) until the parser sets it.
    std::optional<RgbMap> RGBs;
    std::int32_t MacroStatus = 0;
    // The controls after the controller applied its profile's mapping.
    KeyState Mapped;
    // The physical controls as pressed.
    KeyState Original;

    template <typename F>
    void ForEachField(F&& field) const {
        field("AudioJackStatus", AudioJackStatus);
        field("CalMode", CalMode);
        field("CalStatus", CalStatus);
        field("ChargeStatus", ChargeStatus);
        field("Battery", Battery);
        field("AnimationIndex", AnimationIndex);
        field("RGBs", RGBs);
        field("MacroStatus", MacroStatus);
        field("Mapped", Mapped);
        field("Original", Original);
    }

    bool operator==(const BaseControllerState&) const = default;
};

void to_json(nlohmann::ordered_json& json, const BaseControllerState& state);

}  // namespace Dravin::Models
