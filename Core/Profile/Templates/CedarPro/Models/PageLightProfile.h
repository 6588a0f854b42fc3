#pragma once

#include "Core/Profile/Models/LightProfileModel.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace Dravin::Profile::Templates::CedarPro::Models {

// A CedarPro light profile as the page sends it. Every animation the page sends is
// written, so the profile is read with the image's shape checked first.
class PageLightProfile {
public:
    // Beyond the JSON reading rules: `LED` and `ExtendSettings` present, exactly 5
    // animations, each with a colour; otherwise FormatException naming the key.
    static std::shared_ptr<Profile::Models::LightProfileModel> FromPageJson(const nlohmann::ordered_json& json);

    // The same shape check on a model already read.
    static void CheckShape(const Profile::Models::LightProfileModel& model);
};

}  // namespace Dravin::Profile::Templates::CedarPro::Models
