#pragma once

#include "Core/Profile/Templates/BirchPro/Configration/KeyIndexes.h"
#include "Core/Profile/Templates/Spruce/Configration/MappingConfig.h"

namespace Dravin::Profile::Templates::BirchPro::Configration {

// The same mapping as the base template: one table serves every template.
using Spruce::Configration::MappingConfig;

}  // namespace Dravin::Profile::Templates::BirchPro::Configration
