/*
 * Defines the motor groups a command can address and the text each one has in JSON.
 */
#pragma once

#include "Core/Architecture/Basic/JsonValue.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Dravin::Profile::Templates::Spruce {

// Which motors a rumble command drives.
enum class MotorType : std::int32_t {
    // No member has the value 0, so a zero-initialized MotorType equals none of them.
    None = -1,
    All = 1,
    // The two trigger motors.
    Impulse = 2,
    // The two main motors.
    Vibartion = 3,
};

}  // namespace Dravin::Profile::Templates::Spruce

template <>
struct Dravin::Architecture::Basic::JsonEnumNames<Dravin::Profile::Templates::Spruce::MotorType> {
    using MotorType = Profile::Templates::Spruce::MotorType;
    // The strings are the JSON spelling, so changing one, even "Vibartion", changes the data
    // format. A new member needs its own pair and a larger array size.
    static constexpr std::array<std::pair<std::string_view, MotorType>, 4> Names{{{"None", MotorType::None},
                                                                                  {"All", MotorType::All},
                                                                                  {"Impulse", MotorType::Impulse},
                                                                                  {"Vibartion", MotorType::Vibartion}}};
};
