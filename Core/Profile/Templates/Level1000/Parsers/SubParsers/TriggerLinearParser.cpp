/*
 * Shows the page the middle three of a trigger's five stored curve points and writes them back
 * between two fixed ends. Both directions start at firstShown in CURVE_POINTS, so the page's point
 * 0 is the module's second point. Scaling goes through a CurveRange made from the dead values,
 * except for the default points of a disabled module.
 */
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/TriggerLinearParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

#include <fmt/format.h>

#include <vector>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

using Profile::Models::Curve;
using Profile::Models::Point;
using Spruce::Models::SubModules::LinearModule;

namespace {

// The stored points the page sees: 2, 3 and 4.
constexpr std::size_t firstShown = 1;

}  // namespace

Curve TriggerLinearParser::GetAppModel(const LinearModule& module, const Models::SubModules::DeadModule& dead) {
    if (!module.Enable) return Curve{0, 100, std::vector<Point>{{25, 25}, {50, 50}, {75, 75}}};
    const CurveRange range = CurveRange::Of(dead);
    Curve curve{module.CurveType, module.Curvature, std::vector<Point>{}};
    // With firstShown 1 and POINT_COUNT 3, n takes 1, 2 and 3, which selects the fields numbered
    // 2, 3 and 4.
    for (std::size_t n = firstShown; n < firstShown + POINT_COUNT; ++n) {
        const auto& [original, target] = CURVE_POINTS[n];
        curve.points->push_back(range.PointOf(module.*original, module.*target));
    }
    return curve;
}

std::shared_ptr<LinearModule> TriggerLinearParser::GetDeviceModel(const Curve& curve,
                                                                  const Profile::Models::Deadzone& deadzone) {
    const auto& points = Spruce::Parsers::SubParsers::Required(curve.points, "curve.points");
    // Must come before the loop, which reads points[0] to points[2] unchecked.
    if (points.size() < static_cast<std::size_t>(POINT_COUNT)) {
        throw Architecture::Basic::IndexOutOfRangeException(
            fmt::format("a trigger curve needs {} points, but this one has {}", POINT_COUNT, points.size()));
    }
    const CurveRange range = CurveRange::Of(deadzone);
    auto module = std::make_shared<LinearModule>();
    module->Enable = curve.type != 255;
    module->CurveType = curve.type;
    module->Curvature = curve.curvature;
    // The ends are written as bytes without scaling, because byte 0 is the start of whatever range
    // applies and byte 255 its end. The page's three points therefore never replace them.
    module->OriginalData1 = 0;
    module->TargetData1 = 0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(POINT_COUNT); ++n) {
        const auto& [original, target] = CURVE_POINTS[firstShown + n];
        (*module).*original = range.OriginalOf(points[n].x);
        (*module).*target = range.TargetOf(points[n].y);
    }
    module->OriginalData5 = 255;
    module->TargetData5 = 255;
    return module;
}

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
