#pragma once

#include "Core/Profile/Templates/Spruce/Models/StickKeyProfile.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/LinearParser.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using StickParser = StickParserOf<Models::StickKeyProfile, DeadzoneParser, LinearParser>;

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
