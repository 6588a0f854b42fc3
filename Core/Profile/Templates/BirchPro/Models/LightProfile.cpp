/*
 * Translates between the light image's bytes and a list of AnimationModel. Parse reads a fixed
 * number of animations one after another, each read going on from where the last one stopped, so
 * the order of the calls is the format. Serialize first completes the held animations, then writes
 * them in the same order and fills the remaining places with default ones. Absent areas and
 * colours are written as zeros, so each keeps its room in the image.
 */
#include "Core/Profile/Templates/BirchPro/Models/LightProfile.h"

#include <algorithm>

namespace Dravin::Profile::Templates::BirchPro::Models {

namespace {

void append(ReversibleBaseModel::Bytes& out, const ReversibleBaseModel::Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

void LightProfile::Parse() {
    // Collected in a local list, so a read that throws leaves Animations as it was.
    std::vector<AnimationModel> animations;
    animations.reserve(ANIMATION_COUNT);
    for (std::int32_t a = 0; a < ANIMATION_COUNT; ++a) animations.push_back(ReadAnimation());
    Animations = std::move(animations);
}

AnimationModel LightProfile::ReadAnimation() {
    AnimationModel animation;
    // Settings of all three areas come first, sticks before keys, and only then the colours.
    // WriteAnimation must keep the same order, or an image would not survive a round trip.
    ReadEffectArea(*animation.Sticks);
    ReadEffectArea(*animation.Keys);
    ReadEffectArea(*animation.Ambient);
    for (auto* colour :
         {&animation.Keys->A, &animation.Keys->B, &animation.Keys->X, &animation.Keys->Y, &animation.Keys->DPad,
          &animation.Home, &animation.M, &animation.Sticks->LeftStick, &animation.Sticks->RightStick}) {
        *colour = ReadHsb();
    }
    auto& ambient = animation.Ambient->RGBs;
    ambient.clear();
    for (std::int32_t j = 0; j < AMBIENT_RGB_COUNT; ++j) ambient.push_back(ReadHsb());
    animation.TotalBrightness = TakeAInt();
    return animation;
}

void LightProfile::ReadEffectArea(LightEffectArea& area) { LightEffectArea::Layout().Read(*this, area); }

HSB LightProfile::ReadHsb() {
    HSB hsb;
    HSB::Layout().Read(*this, hsb);
    return hsb;
}

// Changes the model as well as writing it: absent areas become default ones and the ambient lists
// get their full length. Animations beyond ANIMATION_COUNT stay in the list, but are neither
// completed nor written.
ReversibleBaseModel::Bytes LightProfile::Serialize() {
    const std::size_t held = std::min(Animations.size(), static_cast<std::size_t>(ANIMATION_COUNT));
    for (std::size_t a = 0; a < held; ++a) NormalizeAnimation(Animations[a]);
    Bytes out;
    out.reserve(GetPacketLength());
    for (std::size_t a = 0; a < held; ++a) append(out, WriteAnimation(Animations[a]));
    // Stands in for each missing animation in the output only; it is not added to Animations.
    AnimationModel empty;
    NormalizeAnimation(empty);
    for (std::size_t a = held; a < static_cast<std::size_t>(ANIMATION_COUNT); ++a) append(out, WriteAnimation(empty));
    return out;
}

ReversibleBaseModel::Bytes LightProfile::WriteAnimation(const AnimationModel& animation) {
    // Copies only the LightEffectArea part of a derived area, leaving its colours behind for the
    // calls further down.
    const auto area = [](const auto& held) {
        return held ? std::optional<LightEffectArea>(*held) : std::optional<LightEffectArea>();
    };
    const auto keys = [&](std::optional<HSB> KeysLightArea::*colour) {
        return animation.Keys ? (*animation.Keys).*colour : std::optional<HSB>();
    };
    const auto sticks = [&](std::optional<HSB> SticksLightArea::*colour) {
        return animation.Sticks ? (*animation.Sticks).*colour : std::optional<HSB>();
    };

    // Three areas of 12 bytes, nine colours of 4, eight ambient colours of 4 and one brightness
    // byte make 36 + 36 + 32 + 1 = 105.
    Bytes out;
    out.reserve(ANIMATION_PACKET_LENGTH);
    append(out, WriteEffectArea(area(animation.Sticks)));
    append(out, WriteEffectArea(area(animation.Keys)));
    append(out, WriteEffectArea(area(animation.Ambient)));
    for (auto colour :
         {&KeysLightArea::A, &KeysLightArea::B, &KeysLightArea::X, &KeysLightArea::Y, &KeysLightArea::DPad}) {
        append(out, WriteHsb(keys(colour)));
    }
    append(out, WriteHsb(animation.Home));
    append(out, WriteHsb(animation.M));
    append(out, WriteHsb(sticks(&SticksLightArea::LeftStick)));
    append(out, WriteHsb(sticks(&SticksLightArea::RightStick)));
    for (const HSB& colour : NormalizeAmbientRgbs(animation.Ambient ? animation.Ambient->RGBs : std::vector<HSB>())) {
        append(out, WriteHsb(colour));
    }
    out.push_back(ToByte(animation.TotalBrightness));
    return out;
}

ReversibleBaseModel::Bytes LightProfile::WriteEffectArea(const std::optional<LightEffectArea>& area) {
    // An absent area becomes a default one, whose mode is Off and whose numbers are zero.
    LightEffectArea written = area.value_or(LightEffectArea());
    return LightEffectArea::Layout().Write(written);
}

ReversibleBaseModel::Bytes LightProfile::WriteHsb(const std::optional<HSB>& hsb) {
    HSB written = hsb.value_or(HSB());
    return HSB::Layout().Write(written);
}

// Clamps instead of wrapping: 300 becomes 255 and -5 becomes 0.
std::uint8_t LightProfile::ToByte(std::int32_t value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Resizing both pads and cuts, so surplus animations are lost here, whereas Serialize keeps them
// in its list.
std::vector<AnimationModel> LightProfile::NormalizeAnimations(std::vector<AnimationModel> animations) {
    animations.resize(ANIMATION_COUNT);
    for (auto& animation : animations) NormalizeAnimation(animation);
    return animations;
}

// Fills in only the top-level parts; a missing colour inside Keys or Sticks stays absent and is
// replaced by WriteHsb.
void LightProfile::NormalizeAnimation(AnimationModel& animation) {
    if (!animation.Home) animation.Home = HSB();
    if (!animation.M) animation.M = HSB();
    if (!animation.Keys) animation.Keys = KeysLightArea();
    if (!animation.Sticks) animation.Sticks = SticksLightArea();
    if (!animation.Ambient) animation.Ambient = AmbientLightArea();
    // Needs the line above, since Ambient is dereferenced here.
    animation.Ambient->RGBs = NormalizeAmbientRgbs(std::move(animation.Ambient->RGBs));
}

std::vector<HSB> LightProfile::NormalizeAmbientRgbs(std::vector<HSB> rgbs) {
    rgbs.resize(AMBIENT_RGB_COUNT);
    return rgbs;
}

}  // namespace Dravin::Profile::Templates::BirchPro::Models
