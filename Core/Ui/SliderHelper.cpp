/*
 * Turns a gamepad direction key into a new slider value. DirectionKeyDeal filters the key and the
 * value, then adds the step GetOffset reads from the key's name.
 */
#include "Core/Ui/SliderHelper.h"

#include <algorithm>
#include <string>

namespace Dravin::Ui {

bool SliderHelper::IsDirectionKey(VirtualKey key) { return std::ranges::count(DirectKeys, key) > 0; }

std::int32_t SliderHelper::GetOffset(VirtualKey key) {
    const std::string name = Platform::Input::ToString(key);
    std::int32_t offset = 0;
    if (name.find("Left") != std::string::npos) offset = -1;
    if (name.find("Right") != std::string::npos) offset = 1;
    if (name.find("Up") != std::string::npos) offset = 10;
    if (name.find("Down") != std::string::npos) offset = -10;
    return offset;
}

std::optional<double> SliderHelper::DirectionKeyDeal(Platform::Input::KeyEventArgs& e, double value, double minimum,
                                                     double maximum) {
    if (!IsDirectionKey(e.VirtualKey) || value < minimum || value > maximum) return std::nullopt;
    e.Handled = true;
    // With a range of 0 to 100, Up at 95 gives 105, cut to 100; Left at 95 gives 94.
    return std::clamp(value + GetOffset(e.VirtualKey), minimum, maximum);
}

}  // namespace Dravin::Ui
