/*
 * Maps a 5-byte dead-zone block to a switch and four numbers. It is the default dead-zone type of
 * the stick and sensor templates, which take another type where the block is longer.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// The inner dead zone, the outer limit and the two anti-dead-zone values of a trigger, stick or sensor.
class DeadModule final : public ReversibleModel<DeadModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 5;

    DeadModule() = default;
    explicit DeadModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    // The four values are part of Layout whether or not this is set, so switching it off does not
    // drop them.
    bool DeadEnable = false;
    std::int32_t FrontDead = 0;
    std::int32_t BackDead = 0;
    std::int32_t AntiFrontDead = 0;
    std::int32_t AntiBackDead = 0;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&DeadModule::DeadEnable), Codec::Strict("FrontDead", &DeadModule::FrontDead),
                             Codec::Strict("BackDead", &DeadModule::BackDead),
                             Codec::Strict("AntiFrontDead", &DeadModule::AntiFrontDead),
                             Codec::Strict("AntiBackDead", &DeadModule::AntiBackDead));
    }
};
// One flag and four one-byte values. A change in size here also moves the curve and mapping that
// follow in a stick record.
static_assert(DeadModule::GetPacketLength() == DeadModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
