#pragma once

#include "Core/Profile/Templates/Level1000/Models/Blocks.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/TriggerLinearParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// An analogue trigger or pedal of the 0..1000 set: the 0..1000 dead zone and the
// three-point trigger curve.
using TriggerParser =
    Spruce::Parsers::SubParsers::TriggerParserOf<Models::TriggerKeyProfile, DeadzoneParser, TriggerLinearParser>;

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
