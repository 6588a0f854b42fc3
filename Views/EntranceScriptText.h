#pragma once

#include "Core/Architecture/Event/Object.h"
#include "Core/Models/KeyStateArgs.h"

#include <span>
#include <string>
#include <string_view>

namespace Dravin::Views {

// The text of a script call into the page: "window.vueApp." + method + "(" + the
// arguments' texts joined with "," + ")". An argument's text is
// - nothing for an absent one (null, or JSON null): it is left out with its comma;
// - a JSON string literal for text;
// - the digits for integers, true or false for booleans;
// - the invariant decimal form for floating numbers (a point, whatever the locale;
//   NaN and Infinity as the script language spells them);
// - the JSON form indented by two spaces for everything else (records, lists, the
//   page's JSON values).
// Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
class EntranceScriptText {
public:
    static constexpr std::string_view Prefix = "window.vueApp.";

    static std::string Build(std::string_view methodName, std::span<const Architecture::Event::Object> args);

    // method(action, args) for live input, written straight from the record: one goes
    // out per input report.
    static std::string Build(std::string_view methodName, std::string_view action, const Models::KeyStateArgs& args);

    // Appends one argument's text; false, appending nothing, for an absent argument.
    static bool AppendArgument(std::string& out, const Architecture::Event::Object& argument);

private:
    static void appendString(std::string& out, std::string_view text);
    static void appendKeyState(std::string& out, const Models::KeyStateArgs& args);
};

}  // namespace Dravin::Views
