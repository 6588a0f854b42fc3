/*
 * Maps the 4-byte mapping block of a button to a switch and three key codes, parsed on
 * construction in the order of Layout.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// Up to three device key codes that one key sends instead of its own.
class MapModule final : public ReversibleModel<MapModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 4;

    MapModule() = default;
    explicit MapModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    // Stored apart from the codes, so they can keep their values while the mapping is off.
    bool MapEnable = false;
    std::int32_t MapValue1 = 0;
    std::int32_t MapValue2 = 0;
    std::int32_t MapValue3 = 0;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&MapModule::MapEnable), Codec::Strict("MapValue1", &MapModule::MapValue1),
                             Codec::Strict("MapValue2", &MapModule::MapValue2),
                             Codec::Strict("MapValue3", &MapModule::MapValue3));
    }
};
// One byte for the switch and one for each code; KeyProfile's total of 7 relies on this size.
static_assert(MapModule::GetPacketLength() == MapModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
