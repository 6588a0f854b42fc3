/*
 * Describes a 14-byte motion mapping packet by extending the stick mapping with a third flip flag
 * and a sensitivity. Layout lists inherited and own members together, and that single list sets
 * the byte order for both parsing and writing.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/StickMapModule.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Level1000::Models::SubModules {

// A motion sensor's mapping in the 0..1000 set: the base's 13 bytes, then the
// sensitivity of the stick the motion drives.
class MotionMapModule final : public ReversibleModel<MotionMapModule, Spruce::Models::SubModules::StickMapModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 14;

    MotionMapModule() = default;
    // Parsing waits for this constructor body because the initializers of FlipZ and
    // StickSensitivity run after the base constructor and would reset anything it had parsed into
    // them.
    explicit MotionMapModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool FlipZ = false;
    std::int32_t StickSensitivity = 0;

    // The order of the entries is the byte order: four flags at bytes 0 to 3, then ten numbers at
    // bytes 4 to 13. The numbers are strict, so a value such as 256 or -1 fails the write instead
    // of being cut to its low bits.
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
                             Codec::Strict("MapDeadValue", &MotionMapModule::MapDeadValue),
                             Codec::Strict("StickSensitivity", &MotionMapModule::StickSensitivity));
    }
};
// Stops the build when a layout entry is added or removed without changing PACKET_LENGTH.
static_assert(MotionMapModule::GetPacketLength() == MotionMapModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Level1000::Models::SubModules
