/*
 * Turns the five stored curve points into page points and back, through a CurveRange built from
 * the block's dead values. Both directions walk CURVE_POINTS in order, so the page's first point
 * pairs with the module's first original and target fields, and so on to the fifth. A disabled
 * module yields a straight default line in place of its stored points.
 */
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/LinearParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Rounding.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

#include <fmt/format.h>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

using Architecture::Basic::Rounding;
using Profile::Models::Curve;
using Profile::Models::Point;
using Spruce::Models::SubModules::LinearModule;

Curve LinearParser::GetAppModel(const LinearModule& module, const Models::SubModules::DeadModule& dead) {
    if (!module.Enable) return Curve{0, 100, buildDefaultFivePoints(&dead)};
    const CurveRange range = CurveRange::Of(dead);
    Curve curve{module.CurveType, module.Curvature, std::vector<Point>{}};
    for (const auto& [original, target] : CURVE_POINTS) {
        curve.points->push_back(range.PointOf(module.*original, module.*target));
    }
    return curve;
}

std::shared_ptr<LinearModule> LinearParser::GetDeviceModel(const Curve& curve,
                                                           const Profile::Models::Deadzone& deadzone) {
    const auto& points = Spruce::Parsers::SubParsers::Required(curve.points, "curve.points");
    // The loop below indexes points without a bounds check, so a short list has to be refused
    // before it.
    if (points.size() < static_cast<std::size_t>(POINT_COUNT)) {
        throw Architecture::Basic::IndexOutOfRangeException(
            fmt::format("a stick or motion curve needs {} points, but this one has {}", POINT_COUNT, points.size()));
    }
    const CurveRange range = CurveRange::Of(deadzone);
    auto module = std::make_shared<LinearModule>();
    // Type 255 is still stored in CurveType, but reading tests Enable first, so such a curve comes
    // back as type 0 with the default line.
    module->Enable = curve.type != 255;
    module->CurveType = curve.type;
    module->Curvature = curve.curvature;
    for (std::size_t n = 0; n < CURVE_POINTS.size(); ++n) {
        const auto& [original, target] = CURVE_POINTS[n];
        (*module).*original = range.OriginalOf(points[n].x);
        (*module).*target = range.TargetOf(points[n].y);
    }
    return module;
}

std::vector<Point> LinearParser::buildDefaultFivePoints(const Models::SubModules::DeadModule* dead) {
    const CurveRange range = dead != nullptr ? CurveRange::Of(*dead) : CurveRange{0, 100, 0, 100};
    // Front 10 and back 90 give a dx of 20, so x runs 10, 30, 50, 70, 90. The ends are taken
    // straight from the range and only the three inner points are rounded.
    const double dx = (static_cast<double>(range.back) - range.front) * 0.25;
    const double dy = (static_cast<double>(range.antiBack) - range.antiFront) * 0.25;
    std::vector<Point> points{Point{range.front, range.antiFront}};
    for (const double quarter : {1.0, 2.0, 3.0}) {
        points.push_back(
            Point{Rounding::ToInt32(range.front + quarter * dx), Rounding::ToInt32(range.antiFront + quarter * dy)});
    }
    points.push_back(Point{range.back, range.antiBack});
    return points;
}

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
