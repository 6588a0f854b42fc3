#pragma once

#include <stdexcept>
#include <string>

namespace Dravin::Platform::Browser {

// The browser answered a DevTools command with an error.
class DevToolsError : public std::runtime_error {
public:
    DevToolsError(const std::string& method, int code, const std::string& message)
        : std::runtime_error("DevTools command " + method + " failed (" + std::to_string(code) + "): " + message),
          code_(code) {}

    int Code() const noexcept { return code_; }

private:
    int code_;
};

}  // namespace Dravin::Platform::Browser
