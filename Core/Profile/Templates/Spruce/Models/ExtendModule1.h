/*
 * Reads and writes a 9-byte settings block: two switches, two numbers and a reserved tail. It
 * differs from a plain layout-driven model in one step, an overridden Parse that adjusts the
 * brightness after the base has filled the fields. The JSON list exposes every stored field, the
 * reserved bytes included.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Templates/Codec/BytesField.h"
#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models {

// The charging pedestal's light and wake-up settings and the wireless sleep time, with
// reserved bytes kept as read.
class ExtendModule1 final : public ReversibleModel<ExtendModule1> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 9;
    static constexpr std::int32_t RESERVE_PACKET_LENGTH = 5;
    // What the pedestal brightness reads as while its switch is off.
    static constexpr std::int32_t DEFAULT_PEDESTAL_BRIGHTNESS = 100;

    ExtendModule1() = default;
    // The call reaches the Parse override below, because the object already counts as an
    // ExtendModule1 inside its own constructor body.
    explicit ExtendModule1(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool PedestalWakeUpEn = false;
    std::int32_t WrielessSleepTime = 0;
    bool PedestalBrightnessEn = false;
    // Starts at 0 in a default-constructed object; the value 100 comes in only through Parse.
    std::int32_t PedestalBrightness = 0;
    // Written as held, however many.
    Bytes ReserveBytes;

    // The base has to run first, since the test needs the switch just read. With the switch off, a
    // stored 40 is replaced by 100; with it on, 40 stays.
    void Parse() override {
        ReversibleModel::Parse();
        if (!PedestalBrightnessEn) PedestalBrightness = DEFAULT_PEDESTAL_BRIGHTNESS;
    }

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&ExtendModule1::PedestalWakeUpEn),
                             Codec::LowByte("WrielessSleepTime", &ExtendModule1::WrielessSleepTime),
                             Codec::Flag(&ExtendModule1::PedestalBrightnessEn),
                             Codec::LowByte("PedestalBrightness", &ExtendModule1::PedestalBrightness),
                             Codec::RawBytes(&ExtendModule1::ReserveBytes, RESERVE_PACKET_LENGTH));
    }

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("PedestalWakeUpEn", &ExtendModule1::PedestalWakeUpEn),
                          JsonField("WrielessSleepTime", &ExtendModule1::WrielessSleepTime),
                          JsonField("PedestalBrightnessEn", &ExtendModule1::PedestalBrightnessEn),
                          JsonField("PedestalBrightness", &ExtendModule1::PedestalBrightness),
                          JsonField("ReserveBytes", &ExtendModule1::ReserveBytes)};
    }
};
// Four one-byte fields and the reserve: 4 + 5 = 9. A field added to Layout must be matched in
// PACKET_LENGTH.
static_assert(ExtendModule1::GetPacketLength() == ExtendModule1::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models
