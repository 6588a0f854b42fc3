#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Models/MotionProfile.h"
#include "Core/Profile/Models/StickProfile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace Dravin::Profile::Models {

// One game profile as the page edits it. The maps keep the order in which entries were
// added, which is the order the page shows.
class ProfileModel final : public IProfileModel {
public:
    // A key's record by key name: a SampleKeyProfile for a button, a TriggerProfile for a
    // trigger; read back from the page, each is the untyped JSON object (a boxed
    // nlohmann::ordered_json) for the parser to read as the record it expects.
    using KeyProfileMap = nlohmann::ordered_map<std::string, Architecture::Event::Object>;

    std::int32_t ProfileIndex = 0;
    std::optional<Models::BasicInfo> BasicInfo;
    KeyProfileMap KeyProfiles;
    KeyProfileMap TouchKeyProfiles;
    nlohmann::ordered_map<std::string, StickProfile> Sticks;
    nlohmann::ordered_map<std::string, MotionProfile> Motion;

    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ProfileId", &ProfileModel::ProfileId),
                          JsonField("ProfileIndex", &ProfileModel::ProfileIndex),
                          JsonField("BasicInfo", &ProfileModel::BasicInfo),
                          JsonField("KeyProfiles", &ProfileModel::KeyProfiles),
                          JsonField("TouchKeyProfiles", &ProfileModel::TouchKeyProfiles),
                          JsonField("Sticks", &ProfileModel::Sticks),
                          JsonField("Motion", &ProfileModel::Motion)};
    }
};

}  // namespace Dravin::Profile::Models
