/*
 * Builds the starting animation for each effect from colour tables worked out at compile time. The
 * helpers lay out a full grid of keyframes and colours, and build copies that grid into newly
 * allocated objects together with the effect's two counts. Entries a table leaves out stay black,
 * and they are still added to the animation.
 */
#include "Core/Profile/Templates/CedarPro/Parsers/RGBPresets.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Dravin::Profile::Templates::CedarPro::Parsers {

namespace {

struct Rgb {
    std::int32_t r, g, b;
};

constexpr std::size_t KEYFRAMES = Models::AnimationInfo::ALLOWED_KEYFRAME_COUNT;
constexpr std::size_t COLOURS = Models::KeyframeProfile::RGB_COUNT;
using Keyframes = std::array<std::array<Rgb, COLOURS>, KEYFRAMES>;

constexpr std::int32_t PRESET_SPEED = 8;
constexpr std::int32_t PRESET_BRIGHTNESS = 50;

// Written out for exactly five colours. If COLOURS grew, the extra entries would silently be
// black; if it shrank, this would not compile.
constexpr std::array<Rgb, COLOURS> allFive(Rgb colour) { return {colour, colour, colour, colour, colour}; }

// Keyframes 0..count-1 from `colours`, the rest black.
template <std::size_t N>
constexpr Keyframes solidKeyframes(const std::array<Rgb, N>& colours) {
    // Value initialization sets every component to 0, which is what makes the unfilled keyframes
    // black.
    Keyframes keyframes{};
    for (std::size_t k = 0; k < N; ++k) keyframes[k] = allFive(colours[k]);
    return keyframes;
}

constexpr std::array<Rgb, 7> COLORFUL_SEQUENCE{
    {{0, 128, 128}, {0, 255, 0}, {255, 255, 0}, {255, 128, 0}, {255, 0, 0}, {128, 0, 128}, {0, 0, 255}}};

// Colour j of keyframe k is entry (k + j) mod 7 of the sequence; keyframe 7 black.
constexpr Keyframes colorfulKeyframes() {
    Keyframes keyframes{};
    for (std::size_t k = 0; k < COLORFUL_SEQUENCE.size(); ++k) {
        for (std::size_t j = 0; j < COLOURS; ++j) {
            // For k = 5 the entries are 5, 6, 0, 1, 2: the remainder wraps the row back to the
            // start of the sequence.
            keyframes[k][j] = COLORFUL_SEQUENCE[(k + j) % COLORFUL_SEQUENCE.size()];
        }
    }
    return keyframes;
}

std::shared_ptr<Models::AnimationInfo> build(std::int32_t keyFrameCount, std::int32_t effectCount,
                                             const Keyframes& keyframes) {
    auto animation = std::make_shared<Models::AnimationInfo>();
    animation->KeyFrameCount = keyFrameCount;
    // The presets use 0 to 4 here. The value 5 must stay free, because AnimationParser reads it as
    // the slot's default.
    animation->EffectCount = effectCount;
    animation->Speed = PRESET_SPEED;
    animation->Brightness = PRESET_BRIGHTNESS;
    // All keyframes are added whatever keyFrameCount says; the count is only stored beside them.
    for (const auto& colours : keyframes) {
        auto keyframe = std::make_shared<Models::KeyframeProfile>();
        for (const Rgb& c : colours) {
            // Each colour gets its own object because AnimationParser later overwrites colours
            // through these pointers. A shared object would change in several places at once.
            keyframe->RGBs.push_back(
                std::make_shared<Models::KeyframeRGB>(Models::KeyframeRGB::FromRGB(c.r, c.g, c.b)));
        }
        animation->Keyframes.push_back(std::move(keyframe));
    }
    return animation;
}

}  // namespace

std::shared_ptr<Models::AnimationInfo> RGBPresets::StaticColor() {
    static constexpr auto keyframes = solidKeyframes(std::array<Rgb, 1>{{{0, 255, 225}}});
    return build(1, 3, keyframes);
}

std::shared_ptr<Models::AnimationInfo> RGBPresets::Breath() {
    static constexpr auto keyframes = solidKeyframes(std::array<Rgb, 1>{{{0, 255, 229}}});
    // The count of 2 takes in keyframe 1, which is black, after the coloured keyframe 0.
    return build(2, 2, keyframes);
}

std::shared_ptr<Models::AnimationInfo> RGBPresets::Rainbow() {
    // Red stands at both ends. A save recolours only keyframe 0, so the last red stays.
    static constexpr auto keyframes = solidKeyframes(std::array<Rgb, 7>{
        {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 0, 0}}});
    return build(7, 1, keyframes);
}

std::shared_ptr<Models::AnimationInfo> RGBPresets::Colorful() {
    static constexpr auto keyframes = colorfulKeyframes();
    return build(7, 0, keyframes);
}

std::shared_ptr<Models::AnimationInfo> RGBPresets::Off() {
    static constexpr Keyframes keyframes{};
    return build(1, 4, keyframes);
}

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers
