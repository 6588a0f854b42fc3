/*
 * Maps the controller-wide settings to 19 bytes: ten single-byte values, then the reserve. Layout
 * ties each stored member to its codec, and the base class parses, writes and measures the packet
 * from that list. AutoSleep stays outside it and lives only in memory.
 */
#pragma once

#include "Core/Profile/Templates/Codec/BytesField.h"
#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::BirchPro::Models::SubModules {

// Controller-wide settings of a BirchPro: the base's, with the short-press and
// auto-calibration switches of both triggers, the sensor mode as a number, and a
// 9-byte reserve.
class ExtendModule final : public ReversibleModel<ExtendModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 19;
    static constexpr std::int32_t RESERVER_PACKET_LENGTH = 9;

    ExtendModule() = default;
    // Parse runs in this body, after the member defaults are set; run from the base constructor,
    // its results would be overwritten by those defaults.
    explicit ExtendModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool XInputABXYLayout = false;
    bool SwitchABXYLayout = false;
    bool DpadDiagonalLockEn = false;
    std::int32_t PollingRateGear = 0;
    // Has no byte in the image: never read, never written.
    std::int32_t AutoSleep = 0;
    bool L2ShortEn = false;
    bool R2ShortEn = false;
    bool L2ShortAutoCalEn = false;
    bool R2ShortAutoCalEn = false;
    std::int32_t SensorQuickMode = 0;
    std::int32_t StickResolution = 0;
    // Starts at full length, so a module built in memory already fills its nine bytes.
    Bytes Reservers = Bytes(RESERVER_PACKET_LENGTH, 0);

    // The order here is the byte order, not the declaration order: DpadDiagonalLockEn is byte 0,
    // PollingRateGear byte 3, StickResolution byte 9 and the reserve bytes 10 to 18.
    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&ExtendModule::DpadDiagonalLockEn),
                             Codec::Flag(&ExtendModule::XInputABXYLayout), Codec::Flag(&ExtendModule::SwitchABXYLayout),
                             Codec::Strict("PollingRateGear", &ExtendModule::PollingRateGear),
                             Codec::Flag(&ExtendModule::L2ShortEn), Codec::Flag(&ExtendModule::R2ShortEn),
                             Codec::Flag(&ExtendModule::L2ShortAutoCalEn), Codec::Flag(&ExtendModule::R2ShortAutoCalEn),
                             Codec::Strict("SensorQuickMode", &ExtendModule::SensorQuickMode),
                             Codec::Strict("StickResolution", &ExtendModule::StickResolution),
                             Codec::Reserve(&ExtendModule::Reservers, RESERVER_PACKET_LENGTH));
    }
};
// 10 single bytes + 9 reserve bytes = 19; a field added without shrinking the reserve stops the
// build.
static_assert(ExtendModule::GetPacketLength() == ExtendModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::BirchPro::Models::SubModules
