#pragma once

#include "Core/Profile/Templates/Spruce/Models/TriggerKeyProfile.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/LinearParser.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using TriggerParser = TriggerParserOf<Models::TriggerKeyProfile, DeadzoneParser, LinearParser>;

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
