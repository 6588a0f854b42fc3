#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Dravin::Profile::Models {

// What one key does: turbo, the names of up to three keys it sends, toggle.
struct MapKeyProfile {
    std::int32_t turbo = 0;
    std::vector<std::string> mapKeys;
    bool toggleOnPress = false;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("turbo", &MapKeyProfile::turbo), JsonField("mapKeys", &MapKeyProfile::mapKeys),
                          JsonField("toggleOnPress", &MapKeyProfile::toggleOnPress)};
    }
};

}  // namespace Dravin::Profile::Models
