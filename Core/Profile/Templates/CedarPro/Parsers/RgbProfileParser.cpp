/*
 * Converts a whole light slot between its device image and the page's model, leaving each
 * animation to AnimationParser. Reading checks the image type and its two modules, then copies
 * settings and animations in slot order. Saving needs OrginalProfile set beforehand, since values
 * the page never sees are carried over from it. Both directions build a new object and return it
 * only when complete, so an exception leaves the caller with no partial result.
 */
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/AnimationParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"
#include "Core/Profile/Templates/Spruce/Parsers/WrongProfileType.h"

namespace Dravin::Profile::Templates::CedarPro::Parsers {

using Spruce::Parsers::WrongProfileType;
using Spruce::Parsers::SubParsers::Required;

std::shared_ptr<Profile::Models::IProfileModel> RgbProfileParser::ToProfileModel(const IDeviceProfile& profile) {
    // The pointer form of dynamic_cast yields null on a mismatch, which lets the error name the
    // actual type. Raise must not return, as image is dereferenced next.
    const auto* image = dynamic_cast<const RgbProfileInfo*>(&profile);
    if (image == nullptr) WrongProfileType::Raise(typeid(profile));
    const auto& light = Required(image->LightProfile, "LightProfile");
    const auto& extend = Required(image->ExtendModule, "ExtendModule");

    auto model = std::make_shared<Profile::Models::LightProfileModel>();
    // The id is derived from the index on reading, whereas a save takes over the id the page
    // sends.
    model->ProfileId = ToString(static_cast<Spruce::ProfileNumber>(image->ProfileIndex));
    model->ProfileIndex = image->ProfileIndex;
    Profile::Models::LED led;
    // The configuration index travels inside the mode as a plain number, and a save casts it back.
    led.Mode = static_cast<Models::AnimationMode>(image->RgbConfigIndex);
    for (std::size_t a = 0; a < light.Animations.size(); ++a) {
        // The position is passed along because an animation with the default effect gets its mode
        // from its slot.
        led.Animations.push_back(
            AnimationParser::ToAppModel(Required(light.Animations[a], "an animation"), static_cast<std::int32_t>(a)));
    }
    model->LED = std::move(led);
    model->ExtendSettings = Profile::Models::ExtendSettings{
        .AudioReactiveMode = light.AudioReactiveMode,
        .PedestalWakeUpEn = extend.PedestalWakeUpEn,
        .WrielessSleepTime = extend.WrielessSleepTime,
    };
    return model;
}

std::shared_ptr<IDeviceProfile> RgbProfileParser::ToDeviceProfile(const Profile::Models::IProfileModel& model) {
    const auto* page = dynamic_cast<const Profile::Models::LightProfileModel*>(&model);
    if (page == nullptr) WrongProfileType::Raise(typeid(model));
    // Comes before everything else: the later dereferences of ExtendSettings and LED rely on it,
    // and a malformed page is reported before a missing OrginalProfile.
    Models::PageLightProfile::CheckShape(*page);
    if (!OrginalProfile) {
        throw Architecture::Basic::InvalidOperationException(
            "OrginalProfile is not set: without the slot's image from the controller its profile colour, user "
            "effect and reserved bytes are unknown");
    }
    // Only read from here on, so the stored original is unchanged whether the save succeeds or
    // fails.
    const auto& originalLight = Required(OrginalProfile->LightProfile, "OrginalProfile.LightProfile");
    const auto& originalExtend = Required(OrginalProfile->ExtendModule, "OrginalProfile.ExtendModule");
    const Profile::Models::ExtendSettings& settings = *page->ExtendSettings;

    auto image = std::make_shared<RgbProfileInfo>();
    image->ProfileId = page->ProfileId;
    image->ProfileIndex = page->ProfileIndex;
    image->RgbConfigIndex = static_cast<std::int32_t>(page->LED->Mode);

    auto extend = std::make_shared<Models::ExtendModule1>();
    extend->PedestalWakeUpEn = settings.PedestalWakeUpEn;
    extend->WrielessSleepTime = settings.WrielessSleepTime;
    extend->PedestalBrightnessEn = false;
    extend->PedestalBrightness = 0;
    // Carried over so that a save does not replace the controller's reserved bytes with defaults.
    extend->ReserveBytes = originalExtend.ReserveBytes;
    image->ExtendModule = std::move(extend);

    auto light = std::make_shared<Models::LightProfile>();
    light->AudioReactiveMode = settings.AudioReactiveMode;
    light->ProfileLed = originalLight.ProfileLed;
    light->UserEffectIndex = originalLight.UserEffectIndex;
    // List order is slot order. A mode without a preset throws here, and the half-built image is
    // released with its shared pointer.
    for (const auto& animation : page->LED->Animations) {
        light->Animations.push_back(AnimationParser::ToDeviceModel(animation));
    }
    image->LightProfile = std::move(light);
    return image;
}

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers
