/*
 * Turns the light image into the page's model and back, always through fresh copies. Both
 * directions first complete the animations, so later steps can dereference any area without a
 * check. A save then merges in what the page does not own: the single-colour brightness and the
 * pedestal reserve are taken from OrginalProfile when it has them. A reserve of the wrong length
 * stops the save before an image is built.
 */
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonPath.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/Templates/Spruce/Parsers/WrongProfileType.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace Dravin::Profile::Templates::BirchPro::Parsers {

using Models::AnimationModel;
using Models::ExtendModule1;
using Models::HSB;
using Models::LightEffectArea;
using Spruce::Parsers::WrongProfileType;

namespace {

// Returns a copy, so the result can be assigned back to the optional it was read from.
template <typename T>
T orEmpty(const std::optional<T>& held) {
    return held.value_or(T{});
}

// The area's own settings and its four effects, absent effects as empty ones.
template <typename Area>
Area completedArea(const std::optional<Area>& source) {
    // The whole area is copied first, which carries its own settings and colours along; only the
    // effects are then filled in.
    Area area = orEmpty(source);
    area.Breathing = orEmpty(area.Breathing);
    area.Rainbow = orEmpty(area.Rainbow);
    area.Phantom = orEmpty(area.Phantom);
    area.Radar = orEmpty(area.Radar);
    return area;
}

// Copies field by field into a new object, so image and model never share a module. A setting
// added to ExtendModule1 has to be added here too, or it is lost on both load and save.
std::shared_ptr<ExtendModule1> copyOf(const ExtendModule1& source) {
    auto module = std::make_shared<ExtendModule1>();
    module->PedestalWakeUpEn = source.PedestalWakeUpEn;
    module->WrielessSleepTime = source.WrielessSleepTime;
    module->PedestalBrightnessEn = source.PedestalBrightnessEn;
    module->PedestalBrightness = source.PedestalBrightness;
    module->ReserveBytes = source.ReserveBytes;
    return module;
}

// What an image or page without a pedestal module stands for.
ExtendModule1 defaultExtendModule() {
    ExtendModule1 module;
    module.PedestalBrightness = ExtendModule1::DEFAULT_PEDESTAL_BRIGHTNESS;
    module.ReserveBytes.assign(ExtendModule1::RESERVE_PACKET_LENGTH, 0);
    return module;
}

// The reserve is written as it is held, so a length other than 5 would shift or cut the image.
bool holdsWholeReserve(const ExtendModule1& module) {
    return module.ReserveBytes.size() == static_cast<std::size_t>(ExtendModule1::RESERVE_PACKET_LENGTH);
}

// The page's settings, else the original's, else the defaults; the reserve is the
// original's when there is one, as the page cannot know what it holds, else the page's
// when it gives one.
std::shared_ptr<ExtendModule1> savedExtendModule(const ExtendModule1* page, const ExtendModule1* original) {
    const ExtendModule1 fallback = defaultExtendModule();
    // Settings and reserve are chosen separately. With both modules present, the brightness comes
    // from the page and the reserve from the original. Both names are references to the chosen
    // module, not copies, which the address comparison below depends on.
    const ExtendModule1& settings = page ? *page : original ? *original : fallback;
    const ExtendModule1& reserve = original ? *original : page && !page->ReserveBytes.empty() ? *page : fallback;
    // The fallback's reserve is always whole, so only the page's or the original's can fail here.
    // The address tells which: a 3-byte page reserve with no original module is reported as a
    // format error under its JSON key, while a bad original is an invalid state.
    if (!holdsWholeReserve(reserve)) {
        if (&reserve == page) {
            Architecture::Basic::JsonPath()
                .Key("ExtendModule")
                .Key("ReserveBytes")
                .Fail(fmt::format("exactly {} bytes", ExtendModule1::RESERVE_PACKET_LENGTH),
                      std::to_string(reserve.ReserveBytes.size()));
        }
        throw Architecture::Basic::InvalidOperationException(
            fmt::format("OrginalProfile's pedestal reserve holds {} bytes instead of {}, so the light image would not "
                        "fit its slot",
                        reserve.ReserveBytes.size(), ExtendModule1::RESERVE_PACKET_LENGTH));
    }
    // Copies the chosen settings with their own reserve, which the next line replaces with the one
    // checked above.
    auto module = copyOf(settings);
    module->ReserveBytes = reserve.ReserveBytes;
    return module;
}

// The single-colour brightness of every area is kept as the controller last reported it,
// whatever the page sent; an area the original lacks counts as 0.
void preserveReservedSingleColorBrightness(const RgbProfileInfo* original, std::vector<AnimationModel>& animations) {
    // Without an original light profile there is nothing to keep, and the page's brightness values
    // stand.
    if (original == nullptr || !original->LightProfile) return;
    const auto& before = original->LightProfile->Animations;
    const auto brightnessOf = [](const auto& area) { return area ? area->SingleColorBrightness : 0; };
    // Animations are matched by position. If the original holds three, only indexes 0 to 2 are
    // overwritten and the last two keep the page's values.
    for (std::size_t i = 0; i < std::min(animations.size(), before.size()); ++i) {
        // The areas are dereferenced unchecked, so the animations must already have been through
        // NormalizeAnimations.
        animations[i].Sticks->SingleColorBrightness = brightnessOf(before[i].Sticks);
        animations[i].Keys->SingleColorBrightness = brightnessOf(before[i].Keys);
        animations[i].Ambient->SingleColorBrightness = brightnessOf(before[i].Ambient);
    }
}

}  // namespace

std::shared_ptr<Profile::Models::IProfileModel> RgbProfileParser::ToProfileModel(const IDeviceProfile& profile) {
    // The pointer cast gives null for any other class. The image is dereferenced right after, so
    // Raise must not return.
    const auto* image = dynamic_cast<const RgbProfileInfo*>(&profile);
    if (image == nullptr) WrongProfileType::Raise(typeid(profile));

    auto model = std::make_shared<Models::LightProfileModel>();
    // The id is derived from the index; the image's own ProfileId is not consulted.
    model->ProfileId = Spruce::ToString(static_cast<Spruce::ProfileNumber>(image->ProfileIndex));
    model->ProfileIndex = image->ProfileIndex;
    // An image without a light profile shows as five empty animations.
    model->Animations =
        NormalizeAnimations(image->LightProfile ? image->LightProfile->Animations : std::vector<AnimationModel>());
    model->ExtendModule = copyOf(image->ExtendModule ? *image->ExtendModule : defaultExtendModule());
    return model;
}

std::shared_ptr<IDeviceProfile> RgbProfileParser::ToDeviceProfile(const Profile::Models::IProfileModel& model) {
    const auto* page = dynamic_cast<const Models::LightProfileModel*>(&model);
    if (page == nullptr) WrongProfileType::Raise(typeid(model));
    // One original for the whole conversion, even if the owner replaces it meanwhile.
    const std::shared_ptr<const RgbProfileInfo> original = OrginalProfile;

    // Has to come before the brightness step, which needs every area present. It works on copies,
    // so the page's model stays unchanged.
    auto animations = NormalizeAnimations(page->Animations);
    preserveReservedSingleColorBrightness(original.get(), animations);
    // An original without a pedestal module counts as no original here, so the page's reserve or
    // zeros are used.
    auto extendModule = savedExtendModule(page->ExtendModule.get(),
                                          original && original->ExtendModule ? original->ExtendModule.get() : nullptr);

    auto image = std::make_shared<RgbProfileInfo>();
    // Id and index are both taken over from the page as they are; the id is not derived from the
    // index again.
    image->ProfileId = page->ProfileId;
    image->ProfileIndex = page->ProfileIndex;
    image->LightProfile = std::make_shared<Models::LightProfile>();
    image->LightProfile->Animations = std::move(animations);
    image->ExtendModule = std::move(extendModule);
    return image;
}

// Seven animations give the first five; two give those two, then three empty ones. Order is kept,
// as the brightness step matches by index.
std::vector<AnimationModel> RgbProfileParser::NormalizeAnimations(const std::vector<AnimationModel>& animations) {
    std::vector<AnimationModel> normalized;
    normalized.reserve(Models::LightProfile::ANIMATION_COUNT);
    for (const AnimationModel& animation : animations) {
        if (normalized.size() == static_cast<std::size_t>(Models::LightProfile::ANIMATION_COUNT)) break;
        normalized.push_back(CloneAnimation(animation));
    }
    while (normalized.size() < static_cast<std::size_t>(Models::LightProfile::ANIMATION_COUNT)) {
        // Even the fillers are cloned, since a bare AnimationModel lacks the areas that the
        // brightness step dereferences.
        normalized.push_back(CloneAnimation(AnimationModel{}));
    }
    return normalized;
}

// Builds from a blank animation, so only the parts named here are carried over; a new member of
// AnimationModel needs its own line.
AnimationModel RgbProfileParser::CloneAnimation(const AnimationModel& source) {
    AnimationModel clone;
    clone.Home = orEmpty(source.Home);
    clone.M = orEmpty(source.M);

    // emplace returns a reference to the area now inside the clone, so the completions below
    // change the clone itself.
    auto& keys = clone.Keys.emplace(completedArea(source.Keys));
    // Goes through pointers so that the assignment reaches the area's own colours rather than
    // copies in the list.
    for (auto* colour : {&keys.A, &keys.B, &keys.X, &keys.Y, &keys.DPad}) *colour = orEmpty(*colour);

    auto& sticks = clone.Sticks.emplace(completedArea(source.Sticks));
    sticks.LeftStick = orEmpty(sticks.LeftStick);
    sticks.RightStick = orEmpty(sticks.RightStick);

    auto& ambient = clone.Ambient.emplace(completedArea(source.Ambient));
    // Six colours gain two empty ones and ten lose the last two. The list moved from is the
    // clone's, so the source keeps its own.
    ambient.RGBs = Models::LightProfile::NormalizeAmbientRgbs(std::move(ambient.RGBs));

    // Copied without a range check; values are clamped to a byte when LightProfile is written.
    clone.TotalBrightness = source.TotalBrightness;
    return clone;
}

}  // namespace Dravin::Profile::Templates::BirchPro::Parsers
