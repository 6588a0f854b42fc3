/*
 * Maps the 19-byte block that ends the basic settings: six one-byte settings, then a reserved
 * tail. It is the default argument for the extended part of BasicModule, whose total length
 * includes it.
 */
#pragma once

#include "Core/Profile/Templates/Codec/BytesField.h"
#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// Controller-wide settings, with reserved bytes kept as the controller sent them.
class ExtendModule final : public ReversibleModel<ExtendModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 19;
    static constexpr std::int32_t RESERVER_PACKET_LENGTH = 13;

    ExtendModule() = default;
    explicit ExtendModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool XInputABXYLayout = false;
    bool SwitchABXYLayout = false;
    bool DpadDiagonalLockEn = false;
    std::int32_t PollingRateGear = 0;
    bool SensorQuickMode = false;
    std::int32_t StickResolution = 0;
    // Starts as thirteen zeros, so a default-constructed object already has a tail of full length.
    Bytes Reservers = Bytes(RESERVER_PACKET_LENGTH, 0);

    static constexpr auto Layout() {
        // Byte order differs from declaration order: DpadDiagonalLockEn is byte 0, though two
        // other flags are declared before it. The reserve covers bytes 6 to 18.
        return Codec::Fields(Codec::Flag(&ExtendModule::DpadDiagonalLockEn),
                             Codec::Flag(&ExtendModule::XInputABXYLayout), Codec::Flag(&ExtendModule::SwitchABXYLayout),
                             Codec::Strict("PollingRateGear", &ExtendModule::PollingRateGear),
                             Codec::Flag(&ExtendModule::SensorQuickMode),
                             Codec::Strict("StickResolution", &ExtendModule::StickResolution),
                             Codec::Reserve(&ExtendModule::Reservers, RESERVER_PACKET_LENGTH));
    }
};
// 6 + 13 = 19. Turning a reserved byte into a named field means shortening the reserve by one to
// keep this true.
static_assert(ExtendModule::GetPacketLength() == ExtendModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
