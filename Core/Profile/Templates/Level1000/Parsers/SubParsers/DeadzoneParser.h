#pragma once

#include "Core/Profile/Models/Deadzone.h"
#include "Core/Profile/Templates/Level1000/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// Dead zones on the 0..1000 scale.
using DeadzoneParser = Spruce::Parsers::SubParsers::DeadzoneParserOf<Models::SubModules::DeadModule,
                                                                     Profile::Models::Deadzone{50, 1000, 0, 1000}>;

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
