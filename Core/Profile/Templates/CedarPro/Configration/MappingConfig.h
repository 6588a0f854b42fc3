#pragma once

#include "Core/Profile/Templates/CedarPro/Configration/KeyIndexes.h"
#include "Core/Profile/Templates/Spruce/Configration/MappingConfig.h"

namespace Dravin::Profile::Templates::CedarPro::Configration {

// The same mapping as the base template: one table serves every template.
using Spruce::Configration::MappingConfig;

}  // namespace Dravin::Profile::Templates::CedarPro::Configration
