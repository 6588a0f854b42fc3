#pragma once

// An image or module declares its fields once, in byte order, and gets Parse, Serialize
// and GetPacketLength from that declaration:
//
//     class TurboModule final : public ReversibleModel<TurboModule> {
//     public:
//         static constexpr std::int32_t PACKET_LENGTH = 2;
//
//         TurboModule() = default;
//         explicit TurboModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }
//
//         bool TurboEnable = false;
//         std::int32_t TurboSpeed = 0;
//
//         static constexpr auto Layout() {
//             return Codec::Fields(Codec::Flag(&TurboModule::TurboEnable),
//                                  Codec::Strict("TurboSpeed", &TurboModule::TurboSpeed));
//         }
//     };
//     static_assert(TurboModule::GetPacketLength() == TurboModule::PACKET_LENGTH);
//
// The byte order is the order of Layout(), whatever order the members are declared in.
// A module that another module derives from (a key profile, a stick map) is passed as
// `Base` of the derived one and offers it a protected constructor (KeepData, Bytes) that
// only keeps the data, so that the derived constructor parses with the derived layout.

#include "Core/Profile/Templates/Codec/FieldList.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates {

template <typename Self, typename Base = ReversibleBaseModel>
class ReversibleModel : public Base {
public:
    // The length the layout reads (a written image may be longer when a reserve holds more).
    static constexpr std::int32_t GetPacketLength() { return Self::Layout().Size(); }

    void Parse() override { Self::Layout().Read(*this, static_cast<Self&>(*this)); }

    ReversibleBaseModel::Bytes Serialize() override { return Self::Layout().Write(static_cast<Self&>(*this)); }

protected:
    ReversibleModel() = default;
    ReversibleModel(typename ReversibleBaseModel::KeepData tag, ReversibleBaseModel::Bytes data)
        : Base(tag, std::move(data)) {}
};

}  // namespace Dravin::Profile::Templates
