#pragma once

#include <exception>
#include <string>

namespace Dravin::Architecture::Logger {

// The full text of an exception as the log shows it: its type's readable name, ": " and
// its message.
class ExceptionText {
public:
    static std::string FullText(const std::exception& exception);
    // Empty for a null pointer; an exception not derived from std::exception gives its type's name.
    static std::string FullText(const std::exception_ptr& exception);
    // Only the message, for texts shown to the user; the full text for an exception not
    // derived from std::exception.
    static std::string Message(const std::exception_ptr& exception);
};

}  // namespace Dravin::Architecture::Logger
