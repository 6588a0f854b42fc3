/*
 * Maps six bytes to six numbers: the four motor strengths come first, the two trigger motor states
 * last. Bytes passed to the constructor are kept by the base and read into the fields by Parse,
 * while a default-constructed module starts with every field at 0.
 */
#pragma once

#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// Motor strengths: the two main motors and the two trigger motors, with the trigger motors' states.
class MotorModule final : public ReversibleModel<MotorModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 6;

    MotorModule() = default;
    explicit MotorModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::int32_t LeftMotorValue = 0;
    std::int32_t RightMotorValue = 0;
    std::int32_t LeftTriggerMotorValue = 0;
    std::int32_t RightTriggerMotorValue = 0;
    std::int32_t LeftTriggerMotorState = 0;
    std::int32_t RightTriggerMotorState = 0;

    // Position in this list decides the byte, from LeftMotorValue at 0 to RightTriggerMotorState
    // at 5. Swapping two entries changes the format but still passes the length check below, which
    // sees only the total.
    static constexpr auto Layout() {
        return Codec::Fields(Codec::LowByte("LeftMotorValue", &MotorModule::LeftMotorValue),
                             Codec::LowByte("RightMotorValue", &MotorModule::RightMotorValue),
                             Codec::LowByte("LeftTriggerMotorValue", &MotorModule::LeftTriggerMotorValue),
                             Codec::LowByte("RightTriggerMotorValue", &MotorModule::RightTriggerMotorValue),
                             Codec::LowByte("LeftTriggerMotorState", &MotorModule::LeftTriggerMotorState),
                             Codec::LowByte("RightTriggerMotorState", &MotorModule::RightTriggerMotorState));
    }
};
static_assert(MotorModule::GetPacketLength() == MotorModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
