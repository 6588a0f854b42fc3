#pragma once

#include "Core/Profile/Templates/Spruce/Configration/KeyIndexes.h"

namespace Dravin::Profile::Templates::CedarPro::Configration {

// The same key codes as the base template.
using Spruce::Configration::KeyIndexes;

}  // namespace Dravin::Profile::Templates::CedarPro::Configration
