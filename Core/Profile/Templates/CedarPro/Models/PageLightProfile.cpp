/*
 * Reads the page's JSON into a light profile model and refuses a model of the wrong shape.
 * Populate fills the model first, then CheckShape walks it from the LED object down to each
 * animation's colour. A JsonPath follows the walk, so a failure names the exact key.
 */
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"

#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/JsonPath.h"
#include "Core/Profile/Templates/CedarPro/Models/LightProfile.h"

#include <fmt/format.h>

#include <string>

namespace Dravin::Profile::Templates::CedarPro::Models {

using Architecture::Basic::JsonPath;

std::shared_ptr<Profile::Models::LightProfileModel> PageLightProfile::FromPageJson(const nlohmann::ordered_json& json) {
    auto model = std::make_shared<Profile::Models::LightProfileModel>();
    Architecture::Basic::JsonMapper::Populate(json, *model);
    CheckShape(*model);
    return model;
}

void PageLightProfile::CheckShape(const Profile::Models::LightProfileModel& model) {
    const JsonPath root;
    const JsonPath led = root.Key("LED");
    // Fail has to leave by exception, because the animations are read through LED further down.
    if (!model.LED) led.Fail("an object", "null");
    if (!model.ExtendSettings) root.Key("ExtendSettings").Fail("an object", "null");
    const JsonPath animations = led.Key("Animations");
    const auto& list = model.LED->Animations;
    if (list.size() != static_cast<std::size_t>(LightProfile::ANIMATION_COUNT)) {
        animations.Fail(fmt::format("exactly {} animations", LightProfile::ANIMATION_COUNT),
                        std::to_string(list.size()));
    }
    for (std::size_t a = 0; a < list.size(); ++a) {
        // The index goes into the path: a colour missing from the third animation is reported
        // under index 2.
        if (!list[a].Color) animations.Index(a).Key("Color").Fail("an object", "null");
    }
}

}  // namespace Dravin::Profile::Templates::CedarPro::Models
