#pragma once

#include "Core/Profile/Templates/Spruce/Models/AnimationInfo.h"
#include "Core/Profile/Templates/Spruce/Models/ExtendModule1.h"
#include "Core/Profile/Templates/Spruce/Models/KeyframeProfile.h"
#include "Core/Profile/Templates/Spruce/Models/KeyframeRGB.h"
#include "Core/Profile/Templates/Spruce/Models/LightProfile.h"

namespace Dravin::Profile::Templates::CedarPro::Models {

// A CedarPro controller keeps the Spruce light modules, with five animations instead of four.
using LightProfile = Spruce::Models::AnimationLightProfile<5>;
using Spruce::Models::AnimationInfo;
using Spruce::Models::ExtendModule1;
using Spruce::Models::KeyframeProfile;
using Spruce::Models::KeyframeRGB;

static_assert(LightProfile::GetPacketLength() == 625);

}  // namespace Dravin::Profile::Templates::CedarPro::Models
