/*
 * Combines an on/off flag and a speed in a two-byte block, the flag first. TriggerKeyProfileOf
 * puts this module at the front of its layout.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// Turbo of one key.
class TurboModule final : public ReversibleModel<TurboModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 2;

    TurboModule() = default;
    explicit TurboModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool TurboEnable = false;
    std::int32_t TurboSpeed = 0;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&TurboModule::TurboEnable),
                             Codec::Strict("TurboSpeed", &TurboModule::TurboSpeed));
    }
};
// One flag and one number give 1 + 1 = 2 bytes; a field added to Layout without raising
// PACKET_LENGTH stops the build here.
static_assert(TurboModule::GetPacketLength() == TurboModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
