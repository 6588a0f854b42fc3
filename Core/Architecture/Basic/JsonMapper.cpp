#include "Core/Architecture/Basic/JsonMapper.h"

namespace Dravin::Architecture::Basic {

nlohmann::ordered_json JsonMapper::ParseText(std::string_view text) {
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& error) {  // a syntax error, or a number too large to hold
        throw FormatException(std::string("the text is not valid JSON: ") + error.what());
    }
}

}  // namespace Dravin::Architecture::Basic
