#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Logger {

// Text from outside the program (the page) made fit for one log line. Left as it is, such
// text could forge lines of its own with line breaks, or roll the whole retention of log
// files away with a few huge messages.
class UntrustedText {
public:
    static constexpr std::size_t MaxLogBytes = 65536;

    // The text with CR and LF written as "\r" and "\n". Longer text keeps only its first
    // MaxLogBytes bytes, cut on a UTF-8 character boundary, followed by
    // "… [N bytes left out]".
    static std::string ForLog(std::string_view text);
};

}  // namespace Dravin::Architecture::Logger
