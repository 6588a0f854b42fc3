#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// JSON text whose strings may hold "\u" escapes of unpaired UTF-16 surrogates, as a
// page's JSON.stringify writes a lone surrogate. The JSON parser refuses them; the reader
// the page expects takes each for U+FFFD, as does this.
class LoneSurrogateEscapes {
public:
    // `json` with the escape of every high surrogate that no low one follows, and of every
    // low one that no high one precedes, written as "\uFFFD"; nothing when it holds none.
    // Escaped backslashes and text outside strings are left alone, so anything else the
    // parser refuses stays refused.
    static std::optional<std::string> Replaced(std::string_view json);
};

}  // namespace Dravin::Architecture::Basic
