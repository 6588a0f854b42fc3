#pragma once

#include "Core/Profile/Models/StickProfile.h"
#include "Core/Profile/Templates/Spruce/Models/StickKeyProfile.h"

#include <memory>
#include <string_view>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// One stick: raw output, dead zone, curve and mapping.
class StickParser {
public:
    // `name` ("Left", "Right") is the output a disabled mapping reads as.
    static Profile::Models::StickProfile GetAppModel(const Models::StickKeyProfile& profile, std::string_view name);
    // InvalidOperationException when deadzone, curve or advanceMap is missing.
    static std::shared_ptr<Models::StickKeyProfile> GetDeviceModel(const Profile::Models::StickProfile& stick);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
