/*
 * Converts curve coordinates between the 0..255 scale and the span between a dead zone's two
 * edges. Edges arrive on the 0..1000 scale and are first reduced to 0..100; X then uses the dead
 * zone pair and Y the anti-dead-zone pair. CurveRange keeps the reduced edges for converting
 * several points, while the X and Y functions of CurveScale work them out on each call.
 */
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/CurveScale.h"

#include "Core/Architecture/Basic/Rounding.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

using Architecture::Basic::Rounding;

namespace {

// Each edge is rounded to a whole number before any interpolation, so 250 becomes 25 and 1000
// becomes 100.
std::int32_t tenth(std::int32_t value) { return Rounding::ToInt32(static_cast<double>(value) / 10.0); }

}  // namespace

CurveRange CurveRange::Of(const Models::SubModules::DeadModule& dead) {
    return {tenth(dead.FrontDead), tenth(dead.BackDead), tenth(dead.AntiFrontDead), tenth(dead.AntiBackDead)};
}

CurveRange CurveRange::Of(const Profile::Models::Deadzone& deadzone) {
    return {tenth(deadzone.beginDeadzone), tenth(deadzone.endDeadzone), tenth(deadzone.beginAntiDeadzone),
            tenth(deadzone.endAntiDeadzone)};
}

Profile::Models::Point CurveRange::PointOf(std::int32_t original, std::int32_t target) const {
    return {CurveScale::ParseLinearData(original, front, back),
            CurveScale::ParseLinearData(target, antiFront, antiBack)};
}

std::int32_t CurveRange::OriginalOf(std::int32_t x) const { return CurveScale::reverseLinearData(x, front, back); }

std::int32_t CurveRange::TargetOf(std::int32_t y) const {
    return CurveScale::reverseLinearData(y, antiFront, antiBack);
}

std::int32_t CurveScale::ParseLinearData(double value, double begin, double end) {
    // Value 0 lands on `begin` and 255 on `end`. With edges 10 and 90, 51 gives 0.2 * 80 + 10 =
    // 26.
    return Rounding::ToInt32(value / 255.0 * (end - begin) + begin);
}

std::int32_t CurveScale::reverseLinearData(double value, double begin, double end) {
    // The inverse of ParseLinearData: with edges 10 and 90, 26 gives 16 / 80 * 255 = 51. Both
    // directions round, so neighbouring inputs can share a result and a round trip need not be
    // exact.
    return Rounding::ToInt32((value - begin) / (end - begin) * 255.0);
}

std::int32_t CurveScale::ParseLinearDataX(double value, const Models::SubModules::DeadModule& dead) {
    const CurveRange range = CurveRange::Of(dead);
    return ParseLinearData(value, range.front, range.back);
}

std::int32_t CurveScale::ParseLinearDataY(double value, const Models::SubModules::DeadModule& dead) {
    const CurveRange range = CurveRange::Of(dead);
    return ParseLinearData(value, range.antiFront, range.antiBack);
}

std::int32_t CurveScale::reverseLinearDataX(double value, const Profile::Models::Deadzone& deadzone) {
    const CurveRange range = CurveRange::Of(deadzone);
    return reverseLinearData(value, range.front, range.back);
}

std::int32_t CurveScale::reverseLinearDataY(double value, const Profile::Models::Deadzone& deadzone) {
    const CurveRange range = CurveRange::Of(deadzone);
    return reverseLinearData(value, range.antiFront, range.antiBack);
}

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
