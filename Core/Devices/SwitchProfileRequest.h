#pragma once

#include "Core/Architecture/Basic/JsonField.h"

#include <string>
#include <tuple>

namespace Dravin::Devices {

// The payload of "switchProfile": the profile to switch to, as the page names it.
struct SwitchProfileRequest {
    std::string profileIndex;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("profileIndex", &SwitchProfileRequest::profileIndex)};
    }
};

}  // namespace Dravin::Devices
