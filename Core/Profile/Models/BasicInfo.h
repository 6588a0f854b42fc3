/*
 * Gathers the optional sections of a profile that belong to no single key or stick; ProfileModel
 * embeds it, and Motor, Audio and Extend each bring a field list of their own.
 */
#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/Audio.h"
#include "Core/Profile/Models/Extend.h"
#include "Core/Profile/Models/Motor.h"

#include <optional>
#include <string>
#include <tuple>

namespace Dravin::Profile::Models {

// A profile's name, motors, audio and controller-wide settings.
struct BasicInfo {
    std::optional<std::string> ProfileName;
    // Each section may be absent on its own, so check it before reading; an absent motor is not
    // one with zero strengths.
    std::optional<Motor> motor;
    std::optional<Audio> audio;
    std::optional<Extend> extend;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ProfileName", &BasicInfo::ProfileName), JsonField("motor", &BasicInfo::motor),
                          JsonField("audio", &BasicInfo::audio), JsonField("extend", &BasicInfo::extend)};
    }
};

}  // namespace Dravin::Profile::Models
