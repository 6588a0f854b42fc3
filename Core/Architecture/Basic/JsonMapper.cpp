#include "Core/Architecture/Basic/JsonMapper.h"

namespace Dravin::Architecture::Basic {

bool JsonDetail::EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

nlohmann::ordered_json JsonMapper::ParseText(std::string_view text) {
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& error) {  // a syntax error, or a number too large to hold
        throw FormatException(std::string("the text is not valid JSON: ") + error.what());
    }
}

}  // namespace Dravin::Architecture::Basic
