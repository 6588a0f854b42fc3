#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Level1000::Models::SubModules {

// A dead zone on the 0..1000 scale: the inner dead zone, the outer limit and the two
// anti-dead-zone values as 16-bit numbers, high byte first. Writing keeps a value's low
// 16 bits and never fails, so 70000 is written as 11 70 and -1 as FF FF.
class DeadModule final : public ReversibleModel<DeadModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 9;

    DeadModule() = default;
    explicit DeadModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool DeadEnable = false;
    std::int32_t FrontDead = 0;
    std::int32_t BackDead = 0;
    std::int32_t AntiFrontDead = 0;
    std::int32_t AntiBackDead = 0;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&DeadModule::DeadEnable),
                             Codec::BigEndian16("FrontDead", &DeadModule::FrontDead),
                             Codec::BigEndian16("BackDead", &DeadModule::BackDead),
                             Codec::BigEndian16("AntiFrontDead", &DeadModule::AntiFrontDead),
                             Codec::BigEndian16("AntiBackDead", &DeadModule::AntiBackDead));
    }
};
static_assert(DeadModule::GetPacketLength() == DeadModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Level1000::Models::SubModules
