/*
 * Wraps an optional MapKeyProfile as a key record, so a button's settings sit one level down,
 * under the entry key.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/IKeyProfile.h"
#include "Core/Profile/Models/MapKeyProfile.h"

#include <optional>
#include <tuple>

namespace Dravin::Profile::Models {

// The settings of one button.
class SampleKeyProfile : public IKeyProfile {
public:
    std::optional<MapKeyProfile> key;

    // Not virtual: it is reached through this type and not through IKeyProfile.
    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("key", &SampleKeyProfile::key)};
    }
};

}  // namespace Dravin::Profile::Models
