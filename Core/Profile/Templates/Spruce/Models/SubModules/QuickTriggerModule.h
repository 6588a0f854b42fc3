/*
 * Reads and describes a three-byte block holding a status, a start value and an end value, in that
 * order. TriggerKeyProfileOf places it as one of its modules.
 */
#pragma once

#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// The hair trigger of an analogue trigger.
class QuickTriggerModule final : public ReversibleModel<QuickTriggerModule> {
public:
    // These 3 bytes are part of the 28 that TriggerKeyProfile asserts, so a change of length here
    // also changes that total.
    static constexpr std::int32_t PACKET_LENGTH = 3;

    QuickTriggerModule() = default;
    explicit QuickTriggerModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::int32_t Status = 0;
    std::int32_t StartValue = 0;
    std::int32_t EndValue = 0;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Strict("Status", &QuickTriggerModule::Status),
                             Codec::Strict("StartValue", &QuickTriggerModule::StartValue),
                             Codec::Strict("EndValue", &QuickTriggerModule::EndValue));
    }
};
static_assert(QuickTriggerModule::GetPacketLength() == QuickTriggerModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
