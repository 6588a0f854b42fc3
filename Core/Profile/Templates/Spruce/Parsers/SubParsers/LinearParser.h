#pragma once

#include "Core/Profile/Models/Curve.h"
#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/LinearModule.h"

#include <cstdint>
#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// Response curves. The module holds five points 0..255; the page sees the middle three,
// scaled into the block's dead-zone range and rounded half to even. Nothing is clamped: a
// point outside the range is written as the low byte of its value.
//
// Reading scales with the dead module's raw values even when the module is disabled
// (the page is then shown the default dead zone), as stored profiles expect.
class LinearParser {
public:
    // Disabled: type 0, curvature 100, points (25,25), (50,50), (75,75).
    static Profile::Models::Curve GetAppModel(const Models::SubModules::LinearModule& module,
                                              const Models::SubModules::DeadModule& dead);
    // Point 1 (0,0), points 2..4 from the first three points (IndexOutOfRangeException for
    // fewer), point 5 (255,255); enabled unless type is 255.
    static std::shared_ptr<Models::SubModules::LinearModule> GetDeviceModel(const Profile::Models::Curve& curve,
                                                                            const Profile::Models::Deadzone& deadzone);

    // (back - front) * (t / 255) + front, rounded.
    static std::int32_t ParseLinearDataX(double t, const Models::SubModules::DeadModule& dead);
    // (antiBack - antiFront) * (t / 255) + antiFront, rounded.
    static std::int32_t ParseLinearDataY(double t, const Models::SubModules::DeadModule& dead);
    static std::int32_t reverseLinearDataX(double x, const Profile::Models::Deadzone& deadzone);
    static std::int32_t reverseLinearDataY(double y, const Profile::Models::Deadzone& deadzone);
    // (value - begin) / (end - begin) * 255, rounded; INT32_MIN when end equals begin.
    static std::int32_t reverseLinearData(double value, double begin, double end);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
