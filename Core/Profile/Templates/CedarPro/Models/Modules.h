#pragma once

#include "Core/Profile/Templates/CedarPro/Models/SubModules/ExtendModule.h"
#include "Core/Profile/Templates/Level1000/Models/Blocks.h"
#include "Core/Profile/Templates/Spruce/Models/BasicModule.h"
#include "Core/Profile/Templates/Spruce/Models/KeyProfile.h"

// The modules of the CedarPro basic image under the template's own names: the base
// template's where the layouts agree, the 0..1000 set for the dead zones, the motion map
// and the blocks around them, and its own settings module.

namespace Dravin::Profile::Templates::CedarPro::Models::SubModules {

using Level1000::Models::SubModules::DeadModule;
using Level1000::Models::SubModules::MotionMapModule;
using Spruce::Models::SubModules::AudioModule;
using Spruce::Models::SubModules::LinearModule;
using Spruce::Models::SubModules::MapModule;
using Spruce::Models::SubModules::MotorModule;
using Spruce::Models::SubModules::QuickTriggerModule;
using Spruce::Models::SubModules::ShiftModule;
using Spruce::Models::SubModules::StickMapModule;
using Spruce::Models::SubModules::ToggleModule;
using Spruce::Models::SubModules::TurboModule;

}  // namespace Dravin::Profile::Templates::CedarPro::Models::SubModules

namespace Dravin::Profile::Templates::CedarPro::Models {

using BasicModule = Spruce::Models::BasicModuleOf<SubModules::ExtendModule>;
using Level1000::Models::SensorModule;
using Level1000::Models::StickKeyProfile;
using Level1000::Models::TriggerKeyProfile;
using Spruce::Models::KeyProfile;

static_assert(BasicModule::GetPacketLength() == 64);

}  // namespace Dravin::Profile::Templates::CedarPro::Models
