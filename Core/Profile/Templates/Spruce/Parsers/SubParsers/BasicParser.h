#pragma once

#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Models/BasicModule.h"

#include <cstdint>
#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// The profile's name, motors, audio and controller-wide settings.
//
// Motors are stored as percentages and shown as levels 0..4. The reserved bytes of the
// extension module are not kept: they are written as zeros with the animation index last.
class BasicParser {
public:
    static Profile::Models::BasicInfo ToAppModel(const BasicProfileInfo& profile);
    // Reads the model's BasicInfo; InvalidOperationException when it, or its motor, audio
    // or extend part, is missing.
    static std::shared_ptr<Models::BasicModule> ToDeviceModel(const Profile::Models::ProfileModel& model);

    // 100 or more -> 4, 75.. -> 3, 50.. -> 2, 25.. -> 1, below 25 -> 0.
    static std::int32_t parseMotorValue(std::int32_t percentage);
    // 4 or more -> 100, 3 -> 75, 2 -> 50, 1 -> 25, below 1 -> 0.
    static std::int32_t reverseMotorValue(std::int32_t level);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
