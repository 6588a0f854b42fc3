/*
 * Maps a 13-byte response curve to a switch, two shape values and five pairs of numbers. Stick and
 * sensor records both embed it, so its size and order affect the two alike. The constructor parses
 * the bytes through Layout, and the points are plain members, not a list, so their number is
 * fixed.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// A response curve: its type and curvature, then five points as original and target values.
class LinearModule final : public ReversibleModel<LinearModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 13;

    LinearModule() = default;
    explicit LinearModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool Enable = false;
    std::int32_t CurveType = 0;
    std::int32_t Curvature = 0;
    // Each original value is paired with the target that has the same number, from here to
    // OriginalData5 and TargetData5.
    std::int32_t OriginalData1 = 0;
    std::int32_t TargetData1 = 0;
    std::int32_t OriginalData2 = 0;
    std::int32_t TargetData2 = 0;
    std::int32_t OriginalData3 = 0;
    std::int32_t TargetData3 = 0;
    std::int32_t OriginalData4 = 0;
    std::int32_t TargetData4 = 0;
    std::int32_t OriginalData5 = 0;
    std::int32_t TargetData5 = 0;

    static constexpr auto Layout() {
        // The pairs are interleaved: point n has its original at byte 1 + 2n and its target at 2 +
        // 2n. Point 1 is thus at bytes 3 and 4, point 5 at 11 and 12. Grouping all originals
        // before all targets would keep the length but mix up the points.
        return Codec::Fields(Codec::Flag(&LinearModule::Enable), Codec::LowByte("CurveType", &LinearModule::CurveType),
                             Codec::LowByte("Curvature", &LinearModule::Curvature),
                             Codec::LowByte("OriginalData1", &LinearModule::OriginalData1),
                             Codec::LowByte("TargetData1", &LinearModule::TargetData1),
                             Codec::LowByte("OriginalData2", &LinearModule::OriginalData2),
                             Codec::LowByte("TargetData2", &LinearModule::TargetData2),
                             Codec::LowByte("OriginalData3", &LinearModule::OriginalData3),
                             Codec::LowByte("TargetData3", &LinearModule::TargetData3),
                             Codec::LowByte("OriginalData4", &LinearModule::OriginalData4),
                             Codec::LowByte("TargetData4", &LinearModule::TargetData4),
                             Codec::LowByte("OriginalData5", &LinearModule::OriginalData5),
                             Codec::LowByte("TargetData5", &LinearModule::TargetData5));
    }
};
// Three leading bytes and five pairs: 3 + 5 * 2 = 13. It checks the length only, not the order.
static_assert(LinearModule::GetPacketLength() == LinearModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
