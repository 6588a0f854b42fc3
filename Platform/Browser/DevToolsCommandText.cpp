/*
 * Appends one command to the caller's buffer piece by piece, leaving what it already holds, so
 * several commands can queue in one string.
 */
#include "Platform/Browser/DevToolsCommandText.h"

#include "Core/Architecture/Basic/CompactJsonWriter.h"
#include "Core/Architecture/Basic/JsonString.h"

namespace Dravin::Platform::Browser {

using Architecture::Basic::CompactJsonWriter;
using Architecture::Basic::JsonString;

void DevToolsCommandText::Append(std::string& out, std::int64_t id, std::string_view method,
                                 const nlohmann::json& params, std::string_view sessionId) {
    out += "{\"id\":";
    out += std::to_string(id);
    out += ",\"method\":";
    JsonString::AppendQuoted(out, method);
    // An empty session id drops the key altogether: id 7, method "Browser.close" and empty params
    // give {"id":7,"method":"Browser.close","params":{}}.
    if (!sessionId.empty()) {
        out += ",\"sessionId\":";
        JsonString::AppendQuoted(out, sessionId);
    }
    out += ",\"params\":";
    CompactJsonWriter::Append(out, params);
    out += '}';
    // JSON text holds no NUL: the escapes write it as \u0000.
    out += '\0';
}

}  // namespace Dravin::Platform::Browser
