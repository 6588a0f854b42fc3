#include "Core/Architecture/Basic/JsonMapper.h"

#include "Core/Architecture/Basic/LoneSurrogateEscapes.h"

namespace Dravin::Architecture::Basic {

nlohmann::ordered_json JsonMapper::ParseText(std::string_view text) {
    try {
        // A lone surrogate costs the message one character, not the whole message.
        if (const auto replaced = LoneSurrogateEscapes::Replaced(text)) return nlohmann::ordered_json::parse(*replaced);
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& error) {  // a syntax error, or a number too large to hold
        throw FormatException(std::string("the text is not valid JSON: ") + error.what());
    }
}

}  // namespace Dravin::Architecture::Basic
