/*
 * Maps the light image to the page's model and back, field by field. Each direction first checks
 * the concrete type, then the parts it cannot do without, and only then builds a new object;
 * nothing is stored in the parser. The animation's colour shares the RGBs map with the area
 * colours in the image but is a separate field in the model, so both directions treat its label
 * specially.
 */
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"

#include "Core/Architecture/Basic/ColorUtil.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/Templates/BirchProAir/Models/BirchProAirLightProfileModel.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"
#include "Core/Profile/Templates/Spruce/Parsers/WrongProfileType.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace Dravin::Profile::Templates::BirchProAir::Parsers {

using Architecture::Basic::ColorUtil;
using Architecture::Basic::HSV;
using Spruce::Models::KeyframeRGB;
using Spruce::Parsers::WrongProfileType;
using Spruce::Parsers::SubParsers::Required;

namespace {

// Top of the page's speed scale, and the pivot on which both conversions mirror the value.
constexpr std::int32_t fastest = 20;
constexpr std::string_view animationLabel = "Animation";

HSV toHsv(const KeyframeRGB& colour) { return ColorUtil::RgbToHsv(colour.R, colour.G, colour.B); }

KeyframeRGB toRgb(const HSV& colour) { return KeyframeRGB::FromRGB(ColorUtil::HsvToRgb(colour)); }

}  // namespace

std::shared_ptr<Profile::Models::IProfileModel> RgbProfileParser::ToProfileModel(const IDeviceProfile& profile) {
    // The pointer form of the cast gives null on a mismatch, so the error can name the actual
    // type.
    const auto* image = dynamic_cast<const BirchProAirRgbProfileInfo*>(&profile);
    if (image == nullptr) WrongProfileType::Raise(typeid(profile));

    auto model = std::make_shared<Models::BirchProAirLightProfileModel>();
    model->ProfileId = Spruce::ToString(static_cast<Spruce::ProfileNumber>(image->ProfileIndex));
    model->ProfileIndex = image->ProfileIndex;
    // Looked up with find so that a missing label raises an error instead of inserting a black
    // entry or being read past the end.
    const auto animationColour = image->RGBs.find(std::string(animationLabel));
    if (animationColour == image->RGBs.end()) {
        throw Architecture::Basic::KeyNotFoundException(
            "The given key 'Animation' was not present in RGBs, so the animation has no colour");
    }
    auto& led = *model->LED;
    // Stored speed 5 becomes page speed 15. A stored 30 is first capped at 20 and gives 0; without
    // the cap, -10 would wrap to a huge unsigned value.
    led.Animation = Models::Animation{
        .Mode = image->Mode,
        .Color = toHsv(animationColour->second),
        .Brightness = image->Brightness,
        .Speed = static_cast<std::uint16_t>(fastest - std::min<std::int32_t>(image->Speed, fastest)),
    };
    for (const auto& [label, colour] : image->RGBs) {
        // Skips the animation's colour, which would otherwise show up as an extra lit area.
        if (label != animationLabel) led.Colors[label] = toHsv(colour);
    }
    return model;
}

std::shared_ptr<IDeviceProfile> RgbProfileParser::ToDeviceProfile(const Profile::Models::IProfileModel& model) {
    const auto* page = dynamic_cast<const Models::BirchProAirLightProfileModel*>(&model);
    if (page == nullptr) WrongProfileType::Raise(typeid(model));
    // Required turns an absent part into an exception before the image is built, so no half-filled
    // image is returned.
    const auto& led = Required(page->LED, "LED");
    const auto& animation = Required(led.Animation, "LED.Animation");
    const auto& animationColour = Required(animation.Color, "LED.Animation.Color");

    auto image = std::make_shared<BirchProAirRgbProfileInfo>();
    image->ProfileId = page->ProfileId;
    image->ProfileIndex = page->ProfileIndex;
    image->Mode = animation.Mode;
    // Subtracted as signed integers, so page 15 gives 5. Above 20 the distance counts: page 25
    // also gives 5, and page 50 gives 30, capped to 20.
    image->Speed = static_cast<std::uint16_t>(std::min(std::abs(std::int32_t{animation.Speed} - fastest), fastest));
    image->Brightness = animation.Brightness;
    for (const auto& [label, colour] : led.Colors) image->RGBs[label] = toRgb(colour);
    // Written after the areas so that the animation's own colour wins if Colors also holds an
    // entry under this label.
    image->RGBs[std::string(animationLabel)] = toRgb(animationColour);
    return image;
}

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers
