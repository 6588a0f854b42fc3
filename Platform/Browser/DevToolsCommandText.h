#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace Dravin::Platform::Browser {

// The text of one command on the DevTools pipe, written straight into the pipe's buffer:
// {"id":…,"method":…,"sessionId":…,"params":…} and the NUL that ends it. Every string is
// escaped once, as it is written (a script's text too, however long); ill-formed UTF-8
// becomes U+FFFD rather than losing the command.
class DevToolsCommandText {
public:
    // Without a session when `sessionId` is empty.
    static void Append(std::string& out, std::int64_t id, std::string_view method, const nlohmann::json& params,
                       std::string_view sessionId);
};

}  // namespace Dravin::Platform::Browser
