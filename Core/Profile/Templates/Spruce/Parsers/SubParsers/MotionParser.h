#pragma once

#include "Core/Profile/Templates/Spruce/Models/SensorModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/MotionMapModule.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/AdvanceMotionMapParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/LinearParser.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using MotionParser = MotionParserOf<Models::SensorModule, Models::SubModules::MotionMapModule, DeadzoneParser,
                                    LinearParser, AdvanceMotionMapParser>;

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
