/*
 * Wraps a single flag as a one-byte block, so that toggling can be placed in a larger profile's
 * layout like the other modules.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// Toggle on press of one key.
class ToggleModule final : public ReversibleModel<ToggleModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 1;

    ToggleModule() = default;
    // Parse comes last, once ToggleEnable has received its default, so the value read from the
    // byte is the one that stays.
    explicit ToggleModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool ToggleEnable = false;

    static constexpr auto Layout() { return Codec::Fields(Codec::Flag(&ToggleModule::ToggleEnable)); }
};
static_assert(ToggleModule::GetPacketLength() == ToggleModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
