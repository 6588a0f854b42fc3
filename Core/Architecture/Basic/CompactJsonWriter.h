#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Dravin::Architecture::Basic {

// Appends a JSON value in one pass, in the form of the JSON library's compact dump with
// error_handler_t::replace (ill-formed UTF-8 becomes U+FFFD), its strings written by
// JsonString instead of the library's slower escaping.
class CompactJsonWriter {
public:
    static void Append(std::string& out, const nlohmann::json& value);
};

}  // namespace Dravin::Architecture::Basic
