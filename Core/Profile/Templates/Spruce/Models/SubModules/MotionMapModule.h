/*
 * Describes a 13-byte block as four flags followed by nine numbers, one byte per field. The
 * constructor that takes bytes hands them to the base to keep, then Parse fills the fields in the
 * order Layout lists them. Apart from FlipZ, the fields Layout names are inherited from
 * StickMapModule.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/StickMapModule.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// A motion sensor's mapping: a stick map with a third axis, whose flag comes before the
// numbers of its base.
class MotionMapModule final : public ReversibleModel<MotionMapModule, StickMapModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 13;

    MotionMapModule() = default;
    // Parse has to run in this body: FlipZ's initializer runs after the base constructor, so a
    // value parsed earlier would be reset to false.
    explicit MotionMapModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool FlipZ = false;

    // FlipZ takes byte 3 and pushes AxisRatio from byte 3 in the base layout to byte 4. An
    // insertion in the middle is why the inherited fields are listed again.
    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&MotionMapModule::MapEnable), Codec::Flag(&MotionMapModule::FlipX),
                             Codec::Flag(&MotionMapModule::FlipY), Codec::Flag(&MotionMapModule::FlipZ),
                             Codec::Strict("AxisRatio", &MotionMapModule::AxisRatio),
                             Codec::Strict("MouseDpi", &MotionMapModule::MouseDpi),
                             Codec::Strict("MapIndex", &MotionMapModule::MapIndex),
                             Codec::Strict("MapCross", &MotionMapModule::MapCross),
                             Codec::Strict("MapUpValue", &MotionMapModule::MapUpValue),
                             Codec::Strict("MapDownValue", &MotionMapModule::MapDownValue),
                             Codec::Strict("MapLeftValue", &MotionMapModule::MapLeftValue),
                             Codec::Strict("MapRightValue", &MotionMapModule::MapRightValue),
                             Codec::Strict("MapDeadValue", &MotionMapModule::MapDeadValue));
    }
};
static_assert(MotionMapModule::GetPacketLength() == MotionMapModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
