#pragma once

#include <stdexcept>
#include <string>

namespace Dravin::Platform::Browser {

// The DevTools pipe is closed: the browser has ended or was never reached.
class BrowserDisconnectedError : public std::runtime_error {
public:
    explicit BrowserDisconnectedError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace Dravin::Platform::Browser
