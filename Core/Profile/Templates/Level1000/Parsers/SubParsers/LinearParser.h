#pragma once

#include "Core/Profile/Models/Curve.h"
#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Models/Point.h"
#include "Core/Profile/Templates/Level1000/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/CurveScale.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/LinearModule.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// Response curves of sticks and motion sensors: all five stored points, scaled into the
// block's dead values on the 0..100 scale (CurveRange). Reading uses the dead module's
// values even when it is disabled, as stored profiles expect. Nothing is clamped.
class LinearParser : public CurveScale {
public:
    static constexpr std::int32_t POINT_COUNT = 5;

    // Disabled: type 0, curvature 100 and buildDefaultFivePoints of `dead`.
    static Profile::Models::Curve GetAppModel(const Spruce::Models::SubModules::LinearModule& module,
                                              const Models::SubModules::DeadModule& dead);
    // The first five points (IndexOutOfRangeException for fewer; more are ignored);
    // enabled unless type is 255.
    static std::shared_ptr<Spruce::Models::SubModules::LinearModule> GetDeviceModel(
        const Profile::Models::Curve& curve, const Profile::Models::Deadzone& deadzone);

    // A straight line from (front, antiFront) to (back, antiBack) on the 0..100 scale in
    // quarters, each rounded; 0..100 both ways without a dead module.
    static std::vector<Profile::Models::Point> buildDefaultFivePoints(const Models::SubModules::DeadModule* dead);
};

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
