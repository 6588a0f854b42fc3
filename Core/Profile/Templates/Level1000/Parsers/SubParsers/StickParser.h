#pragma once

#include "Core/Profile/Templates/Level1000/Models/Blocks.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/LinearParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BlockParsers.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

// One stick of the 0..1000 set: the 0..1000 dead zone and the five-point curve.
using StickParser = Spruce::Parsers::SubParsers::StickParserOf<Models::StickKeyProfile, DeadzoneParser, LinearParser>;

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
