/*
 * Adds the analogue sections of a trigger to the key entry that a button record has. It does not
 * derive from SampleKeyProfile; both derive from IKeyProfile, so neither can stand in for the
 * other.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/Curve.h"
#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Models/HairTrigger.h"
#include "Core/Profile/Models/IKeyProfile.h"
#include "Core/Profile/Models/MapKeyProfile.h"

#include <optional>
#include <tuple>

namespace Dravin::Profile::Models {

// The settings of one analogue trigger.
class TriggerProfile : public IKeyProfile {
public:
    // Every section is optional on its own, so a trigger can have a curve and no key.
    std::optional<MapKeyProfile> key;
    std::optional<Deadzone> deadzone;
    std::optional<HairTrigger> hairTrigger;
    std::optional<Curve> curve;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("key", &TriggerProfile::key), JsonField("deadzone", &TriggerProfile::deadzone),
                          JsonField("hairTrigger", &TriggerProfile::hairTrigger),
                          JsonField("curve", &TriggerProfile::curve)};
    }
};

}  // namespace Dravin::Profile::Models
