/*
 * Pairs a flag with one number in a two-byte block, the flag in byte 0 and the number in byte 1.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// The shift layer.
class ShiftModule final : public ReversibleModel<ShiftModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 2;

    ShiftModule() = default;
    // The two initializers below run before this body, so Parse overwrites them; called from the
    // base constructor, its results would be lost.
    explicit ShiftModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool ShiftEn = false;
    std::int32_t ShiftValue = 0;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&ShiftModule::ShiftEn),
                             Codec::LowByte("ShiftValue", &ShiftModule::ShiftValue));
    }
};
static_assert(ShiftModule::GetPacketLength() == ShiftModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
