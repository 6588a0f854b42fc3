#pragma once

#include "Core/Profile/Templates/Level1000/Models/Blocks.h"
#include "Core/Profile/Templates/Level1000/Models/SubModules/MotionMapModule.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/AdvanceMotionMapParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/LinearParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// One motion-sensor mapping of the 0..1000 set: the 0..1000 dead zone, the five-point
// curve and the 14-byte motion mapping with its stick sensitivity.
using MotionParser =
    Spruce::Parsers::SubParsers::MotionParserOf<Models::SensorModule, Models::SubModules::MotionMapModule,
                                                DeadzoneParser, LinearParser, AdvanceMotionMapParser>;

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
