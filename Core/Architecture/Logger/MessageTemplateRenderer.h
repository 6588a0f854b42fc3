#pragma once

#include "Core/Architecture/Logger/LogValue.h"

#include <span>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Logger {

// Renders a message template with its values.
//
// A hole is a name in braces, optionally led by '@' or '$' and followed by ",alignment"
// or ":format" (accepted, not applied). When every hole is a number ("{0}", "{1}") each
// takes the value at that position; otherwise the holes take the values in the order
// their names first appear, and a repeated name shows the same value. A hole without a
// value is written as it stands, braces included; values without a hole are dropped.
// "{{" and "}}" stand for single braces, and anything that is not a valid hole is plain
// text. A template without values is written unchanged: most callers pass finished text.
// Rendering never throws on any input.
class MessageTemplateRenderer {
public:
    static std::string Render(std::string_view messageTemplate, std::span<const LogValue> values);
};

}  // namespace Dravin::Architecture::Logger
