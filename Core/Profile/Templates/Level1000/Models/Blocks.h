#pragma once

#include "Core/Profile/Templates/Level1000/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Level1000/Models/SubModules/MotionMapModule.h"
#include "Core/Profile/Templates/Spruce/Models/SensorModule.h"
#include "Core/Profile/Templates/Spruce/Models/StickKeyProfile.h"
#include "Core/Profile/Templates/Spruce/Models/TriggerKeyProfile.h"

namespace Dravin::Profile::Templates::Level1000::Models {

// The trigger, stick and motion blocks of the templates whose dead zones run 0..1000:
// the base template's blocks around the 9-byte dead module and the 14-byte motion map.
using TriggerKeyProfile = Spruce::Models::TriggerKeyProfileOf<SubModules::DeadModule>;
using StickKeyProfile = Spruce::Models::StickKeyProfileOf<SubModules::DeadModule>;
using SensorModule = Spruce::Models::SensorModuleOf<SubModules::DeadModule, SubModules::MotionMapModule>;

static_assert(TriggerKeyProfile::GetPacketLength() == 32);
static_assert(StickKeyProfile::GetPacketLength() == 36);
static_assert(SensorModule::GetPacketLength() == 39);

}  // namespace Dravin::Profile::Templates::Level1000::Models
