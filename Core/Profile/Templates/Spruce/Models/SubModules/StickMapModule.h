/*
 * Holds a stick's mapping as twelve one-byte fields, three flags and then nine numbers.
 * AdvanceMapParser translates between these fields and the page's AdvanceMap, and MotionMapModule
 * inherits them under a longer layout of its own. That is why the class is not final and has a
 * second constructor that keeps the bytes without parsing them.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// What a stick is mapped to: axes, mouse, or four direction keys.
class StickMapModule : public ReversibleModel<StickMapModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 12;

    StickMapModule() = default;
    explicit StickMapModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    // While this is false, AdvanceMapParser ignores the other fields when reading and gives its
    // own defaults.
    bool MapEnable = false;
    bool FlipX = false;
    bool FlipY = false;
    std::int32_t AxisRatio = 0;
    std::int32_t MouseDpi = 0;
    // Carries the numeric value of a MapOutputType, cast in both directions by AdvanceMapParser.
    std::int32_t MapIndex = 0;
    std::int32_t MapCross = 0;
    // This field and the four after it are key codes, which KeyNames turns into the names of the
    // page's wheel mapping.
    std::int32_t MapUpValue = 0;
    std::int32_t MapDownValue = 0;
    std::int32_t MapLeftValue = 0;
    std::int32_t MapRightValue = 0;
    std::int32_t MapDeadValue = 0;

    static constexpr auto Layout() {
        return Codec::Fields(
            Codec::Flag(&StickMapModule::MapEnable), Codec::Flag(&StickMapModule::FlipX),
            Codec::Flag(&StickMapModule::FlipY), Codec::Strict("AxisRatio", &StickMapModule::AxisRatio),
            Codec::Strict("MouseDpi", &StickMapModule::MouseDpi), Codec::Strict("MapIndex", &StickMapModule::MapIndex),
            Codec::Strict("MapCross", &StickMapModule::MapCross),
            Codec::Strict("MapUpValue", &StickMapModule::MapUpValue),
            Codec::Strict("MapDownValue", &StickMapModule::MapDownValue),
            Codec::Strict("MapLeftValue", &StickMapModule::MapLeftValue),
            Codec::Strict("MapRightValue", &StickMapModule::MapRightValue),
            Codec::Strict("MapDeadValue", &StickMapModule::MapDeadValue));
    }

protected:
    // For MotionMapModule, which parses with its own layout.
    StickMapModule(KeepData tag, Bytes data) : ReversibleModel(tag, std::move(data)) {}
};
static_assert(StickMapModule::GetPacketLength() == StickMapModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
