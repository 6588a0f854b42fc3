/*
 * Describes the 19-byte settings block that ends in reserved bytes, with one field list serving
 * for its length, its reading and its writing. Constructing from bytes parses them into the
 * members at once, while the default constructor leaves every setting off or zero. The order
 * inside Layout is the byte order.
 */
#pragma once

#include "Core/Profile/Templates/Codec/BytesField.h"
#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::CedarPro::Models::SubModules {

// Controller-wide settings of a CedarPro: the base's sensor switch gives way to the
// sleep delay and the light animation, and the reserve is one byte shorter.
class ExtendModule final : public ReversibleModel<ExtendModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 19;
    static constexpr std::int32_t RESERVER_PACKET_LENGTH = 12;

    ExtendModule() = default;
    // Parse runs in the body, after the member initializers. Run from the base constructor, its
    // values would be overwritten by the defaults.
    explicit ExtendModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool XInputABXYLayout = false;
    bool SwitchABXYLayout = false;
    bool DpadDiagonalLockEn = false;
    std::int32_t PollingRateGear = 0;
    std::int32_t AutoSleep = 0;
    std::int32_t AnimationIndex = 0;
    std::int32_t StickResolution = 0;
    Bytes Reservers = Bytes(RESERVER_PACKET_LENGTH, 0);

    // Byte order is independent of declaration order: DpadDiagonalLockEn comes first here but
    // third above. The seven settings take 7 bytes and the reserve 12, together 19. A shorter
    // reserve is padded with zeros when written, but a longer one would lengthen the packet.
    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&ExtendModule::DpadDiagonalLockEn),
                             Codec::Flag(&ExtendModule::XInputABXYLayout), Codec::Flag(&ExtendModule::SwitchABXYLayout),
                             Codec::Strict("PollingRateGear", &ExtendModule::PollingRateGear),
                             Codec::Strict("AutoSleep", &ExtendModule::AutoSleep),
                             Codec::Strict("AnimationIndex", &ExtendModule::AnimationIndex),
                             Codec::Strict("StickResolution", &ExtendModule::StickResolution),
                             Codec::Reserve(&ExtendModule::Reservers, RESERVER_PACKET_LENGTH));
    }
};
static_assert(ExtendModule::GetPacketLength() == ExtendModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::CedarPro::Models::SubModules
