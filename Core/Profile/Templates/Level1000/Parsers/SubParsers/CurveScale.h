#pragma once

#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Models/Point.h"
#include "Core/Profile/Templates/Level1000/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/LinearModule.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// A block's dead values brought to a curve's 0..100 scale: each 0..1000 value divided by
// 10 and rounded half to even (105 counts as 10, 115 as 12).
struct CurveRange {
    std::int32_t front = 0;
    std::int32_t back = 0;
    std::int32_t antiFront = 0;
    std::int32_t antiBack = 0;

    static CurveRange Of(const Models::SubModules::DeadModule& dead);
    static CurveRange Of(const Profile::Models::Deadzone& deadzone);

    // A stored point (bytes 0..255) as the page's point in this range.
    Profile::Models::Point PointOf(std::int32_t original, std::int32_t target) const;
    // The page's x and y as the stored bytes (unclamped: the image keeps their low byte).
    std::int32_t OriginalOf(std::int32_t x) const;
    std::int32_t TargetOf(std::int32_t y) const;
};

// The curve module's five points in order, as its original and target fields.
using CurvePointFields = std::pair<std::int32_t Spruce::Models::SubModules::LinearModule::*,
                                   std::int32_t Spruce::Models::SubModules::LinearModule::*>;
inline constexpr std::array<CurvePointFields, 5> CURVE_POINTS{{
    {&Spruce::Models::SubModules::LinearModule::OriginalData1, &Spruce::Models::SubModules::LinearModule::TargetData1},
    {&Spruce::Models::SubModules::LinearModule::OriginalData2, &Spruce::Models::SubModules::LinearModule::TargetData2},
    {&Spruce::Models::SubModules::LinearModule::OriginalData3, &Spruce::Models::SubModules::LinearModule::TargetData3},
    {&Spruce::Models::SubModules::LinearModule::OriginalData4, &Spruce::Models::SubModules::LinearModule::TargetData4},
    {&Spruce::Models::SubModules::LinearModule::OriginalData5, &Spruce::Models::SubModules::LinearModule::TargetData5},
}};

// The point scaling both curve parsers share: a curve byte 0..255 read into the range
// begin..end and a page value written back, rounded half to even. A result that is not a
// number, is infinite or does not fit 32 bits (an empty range) is INT32_MIN.
class CurveScale {
public:
    // value / 255 * (end - begin) + begin, rounded.
    static std::int32_t ParseLinearData(double value, double begin, double end);
    // (value - begin) / (end - begin) * 255, rounded.
    static std::int32_t reverseLinearData(double value, double begin, double end);

    // ParseLinearData with the dead module's front..back, scaled to 0..100.
    static std::int32_t ParseLinearDataX(double value, const Models::SubModules::DeadModule& dead);
    // ParseLinearData with the dead module's antiFront..antiBack, scaled to 0..100.
    static std::int32_t ParseLinearDataY(double value, const Models::SubModules::DeadModule& dead);
    // reverseLinearData with the dead zone's begin..end, scaled to 0..100.
    static std::int32_t reverseLinearDataX(double value, const Profile::Models::Deadzone& deadzone);
    // reverseLinearData with the dead zone's anti values, scaled to 0..100.
    static std::int32_t reverseLinearDataY(double value, const Profile::Models::Deadzone& deadzone);
};

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
