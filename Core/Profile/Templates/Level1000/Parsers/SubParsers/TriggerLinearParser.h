#pragma once

#include "Core/Profile/Models/Curve.h"
#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Templates/Level1000/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/CurveScale.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/LinearModule.h"

#include <cstdint>
#include <memory>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// Response curves of triggers: the page sees the middle three of the five stored points,
// scaled into the block's dead values on the 0..100 scale (CurveRange); the ends are
// always (0, 0) and (255, 255). Nothing is clamped.
class TriggerLinearParser : public CurveScale {
public:
    static constexpr std::int32_t POINT_COUNT = 3;

    // Disabled: type 0, curvature 100, points (25,25), (50,50), (75,75), whatever the dead
    // values are.
    static Profile::Models::Curve GetAppModel(const Spruce::Models::SubModules::LinearModule& module,
                                              const Models::SubModules::DeadModule& dead);
    // Points 2..4 from the first three points (IndexOutOfRangeException for fewer; more
    // are ignored); enabled unless type is 255.
    static std::shared_ptr<Spruce::Models::SubModules::LinearModule> GetDeviceModel(
        const Profile::Models::Curve& curve, const Profile::Models::Deadzone& deadzone);
};

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
