#pragma once

#include "Core/Profile/Models/StickProfile.h"
#include "Core/Profile/Templates/Level1000/Models/Blocks.h"

#include <memory>
#include <string_view>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// One stick of the 0..1000 set: raw output, the 0..1000 dead zone, the five-point curve
// and the base template's stick mapping.
class StickParser {
public:
    // `name` ("Left", "Right") is the output a disabled mapping reads as.
    static Profile::Models::StickProfile GetAppModel(const Models::StickKeyProfile& profile, std::string_view name);
    // InvalidOperationException when deadzone, curve or advanceMap is missing.
    static std::shared_ptr<Models::StickKeyProfile> GetDeviceModel(const Profile::Models::StickProfile& stick);
};

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
