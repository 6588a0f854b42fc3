/*
 * Defines the calibration steps and the names that stand for them in JSON.
 */
#pragma once

#include "Core/Architecture/Basic/JsonValue.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Dravin::Devices {

// The step of a calibration the page asks for.
enum class CalibrationOpration : std::int32_t {
    Start = 0,
    Finish = 1,
    Exit = 2,
};

}  // namespace Dravin::Devices

// Written outside Devices because a specialization must sit in a namespace enclosing the template.
// A new step needs its own row here and a larger array count.
template <>
struct Dravin::Architecture::Basic::JsonEnumNames<Dravin::Devices::CalibrationOpration> {
    static constexpr std::array<std::pair<std::string_view, Devices::CalibrationOpration>, 3> Names{
        {{"Start", Devices::CalibrationOpration::Start},
         {"Finish", Devices::CalibrationOpration::Finish},
         {"Exit", Devices::CalibrationOpration::Exit}}};
};
