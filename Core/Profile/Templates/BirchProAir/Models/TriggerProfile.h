#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/TriggerProfile.h"

#include <tuple>

namespace Dravin::Profile::Templates::BirchProAir::Models {

// An analogue trigger of the BirchProAir family: the base settings and whether the
// trigger's short travel calibrates itself.
class TriggerProfile final : public Profile::Models::TriggerProfile {
public:
    bool autoCalibration = false;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        using Base = Profile::Models::TriggerProfile;
        return std::tuple{JsonField("key", &Base::key), JsonField("deadzone", &Base::deadzone),
                          JsonField("hairTrigger", &Base::hairTrigger), JsonField("curve", &Base::curve),
                          JsonField("autoCalibration", &TriggerProfile::autoCalibration)};
    }
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Models
