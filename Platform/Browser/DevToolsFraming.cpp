/*
 * Turns one message into a frame by appending it and a closing NUL.
 */
#include "Platform/Browser/DevToolsFraming.h"

namespace Dravin::Platform::Browser {

void DevToolsFraming::AppendFrame(std::string& out, std::string_view message) {
    // Checked before anything is appended, so a throw leaves `out` unchanged.
    if (message.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("a DevTools message must not hold a NUL byte");
    }
    out.append(message);
    out.push_back('\0');
}

}  // namespace Dravin::Platform::Browser
