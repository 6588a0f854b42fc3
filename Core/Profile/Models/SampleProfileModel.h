#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/IProfileModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Models {

// Only the slot and identifier of a profile the page sends: read first, to learn which
// kind of profile to read the message as.
class SampleProfileModel final : public IProfileModel {
public:
    std::int32_t ProfileIndex = 0;

    nlohmann::ordered_json ToJson() const override { return Architecture::Basic::JsonMapper::ToJson(*this); }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ProfileIndex", &SampleProfileModel::ProfileIndex),
                          JsonField("ProfileId", &SampleProfileModel::ProfileId)};
    }
};

}  // namespace Dravin::Profile::Models
