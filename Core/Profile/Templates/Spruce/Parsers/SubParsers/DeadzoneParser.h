#pragma once

#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// Dead zones on the 0..100 scale.
using DeadzoneParser = DeadzoneParserOf<Models::SubModules::DeadModule, Profile::Models::Deadzone{5, 100, 0, 100}>;

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
