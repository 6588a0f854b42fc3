#pragma once

#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// JSON string literals written straight into a buffer, in one pass, in the form of the
// JSON library's compact dump: quote, backslash and control characters escaped (\b \f \n
// \r \t, the others as \u00xx), everything else as it is, UTF-8 included.
class JsonString {
public:
    // Appends `text` in double quotes. Each ill-formed UTF-8 sequence becomes U+FFFD,
    // exactly as the library's dump with error_handler_t::replace writes it; false when
    // there was one.
    static bool AppendQuoted(std::string& out, std::string_view text);
};

}  // namespace Dravin::Architecture::Basic
