#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Logger {

// Text from outside the program (the page, a backend's answer) made fit for one log line.
// Left as it is, such text could forge lines of its own with line breaks, drive the
// terminal that shows the log with control characters, or roll the whole retention of log
// files away with a few huge messages.
class UntrustedText {
public:
    static constexpr std::size_t MaxLogBytes = 65536;

    // The text with CR and LF written as "\r" and "\n", the other C0 controls and DEL as
    // "\x" and two hexadecimal digits ("\x1B"), the C1 controls, U+2028 and U+2029 as "\u"
    // and four ("\u009B", "\u2028"), and each byte that is no part of a well-formed UTF-8
    // character as "\x" and its two ("\xFF"). Longer text keeps only its first MaxLogBytes
    // bytes, counted before the escapes and cut on a UTF-8 character boundary, followed by
    // "… [N bytes left out]".
    static std::string ForLog(std::string_view text);
};

}  // namespace Dravin::Architecture::Logger
