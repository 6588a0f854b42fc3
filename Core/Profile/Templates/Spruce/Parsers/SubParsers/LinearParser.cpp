/*
 * Rescales response-curve points between the device's 0..255 range and the dead-zone range, x by
 * the front and back limits and y by the anti-dead-zone limits. Reading and writing use inverse
 * linear formulas, so points return to their places, apart from rounding, only if both directions
 * use the same limits.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/LinearParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Rounding.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

#include <fmt/format.h>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using Architecture::Basic::Rounding;
using Profile::Models::Curve;
using Profile::Models::Point;

namespace {

constexpr std::int32_t pointCount = 3;

}  // namespace

Curve LinearParser::GetAppModel(const Models::SubModules::LinearModule& module,
                                const Models::SubModules::DeadModule& dead) {
    // The stored points and the dead zone play no part here. Since the type returned is 0, writing
    // this curve back enables the module.
    if (!module.Enable) return Curve{0, 100, std::vector<Point>{{25, 25}, {50, 50}, {75, 75}}};
    Curve curve{module.CurveType, module.Curvature, std::vector<Point>{}};
    for (const auto& [original, target] :
         {std::pair{module.OriginalData2, module.TargetData2}, std::pair{module.OriginalData3, module.TargetData3},
          std::pair{module.OriginalData4, module.TargetData4}}) {
        curve.points->push_back(Point{ParseLinearDataX(original, dead), ParseLinearDataY(target, dead)});
    }
    return curve;
}

std::shared_ptr<Models::SubModules::LinearModule> LinearParser::GetDeviceModel(
    const Curve& curve, const Profile::Models::Deadzone& deadzone) {
    const auto& points = Required(curve.points, "curve.points");
    // Checked before the points are indexed below, as operator[] does no bounds check. Points
    // after the third are ignored.
    if (points.size() < static_cast<std::size_t>(pointCount)) {
        throw Architecture::Basic::IndexOutOfRangeException(
            fmt::format("a curve needs {} points, but this one has {}", pointCount, points.size()));
    }
    auto module = std::make_shared<Models::SubModules::LinearModule>();
    module->Enable = true;
    module->CurveType = curve.type;
    module->Curvature = curve.curvature;
    module->OriginalData1 = 0;
    module->TargetData1 = 0;
    module->OriginalData2 = reverseLinearDataX(points[0].x, deadzone);
    module->TargetData2 = reverseLinearDataY(points[0].y, deadzone);
    module->OriginalData3 = reverseLinearDataX(points[1].x, deadzone);
    module->TargetData3 = reverseLinearDataY(points[1].y, deadzone);
    module->OriginalData4 = reverseLinearDataX(points[2].x, deadzone);
    module->TargetData4 = reverseLinearDataY(points[2].y, deadzone);
    module->OriginalData5 = 255;
    module->TargetData5 = 255;
    // The points are still written for type 255, but a later read returns the fixed curve with
    // type 0.
    if (curve.type == 255) module->Enable = false;
    return module;
}

std::int32_t LinearParser::ParseLinearDataX(double t, const Models::SubModules::DeadModule& dead) {
    // With FrontDead 5 and BackDead 100, a stored 128 gives 95 * (128 / 255) + 5 = 52.69, which
    // rounds to 53.
    return Rounding::ToInt32((static_cast<double>(dead.BackDead) - dead.FrontDead) * (t / 255.0) + dead.FrontDead);
}

std::int32_t LinearParser::ParseLinearDataY(double t, const Models::SubModules::DeadModule& dead) {
    return Rounding::ToInt32((static_cast<double>(dead.AntiBackDead) - dead.AntiFrontDead) * (t / 255.0) +
                             dead.AntiFrontDead);
}

std::int32_t LinearParser::reverseLinearDataX(double x, const Profile::Models::Deadzone& deadzone) {
    return reverseLinearData(x, deadzone.beginDeadzone, deadzone.endDeadzone);
}

std::int32_t LinearParser::reverseLinearDataY(double y, const Profile::Models::Deadzone& deadzone) {
    return reverseLinearData(y, deadzone.beginAntiDeadzone, deadzone.endAntiDeadzone);
}

std::int32_t LinearParser::reverseLinearData(double value, double begin, double end) {
    // For 53 in the range 5 to 100 this gives 48 / 95 * 255 = 128.84, rounded to 129, so a point
    // read from 128 can move by one. A value below begin gives a negative result: 0 in that range
    // becomes -13.
    return Rounding::ToInt32((value - begin) / (end - begin) * 255.0);
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
