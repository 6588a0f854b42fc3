#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// Writes JSON text straight into a string, without building a document first, in the
// same form as the JSON library's dump with an indent of two: "key": value, one member
// per line, "{}" for an empty object, null for numbers that are not finite.
class IndentedJsonWriter {
public:
    explicit IndentedJsonWriter(std::string& out) : out_(out) {}

    void BeginObject();
    void EndObject();
    void Key(std::string_view name);
    // A key known to need no escaping (ASCII without quotes, backslashes or control
    // characters), such as a declared field name.
    void PlainKey(std::string_view name);

    void Null() { out_.append("null", 4); }
    void Bool(bool value) { value ? out_.append("true", 4) : out_.append("false", 5); }
    void Int(std::int64_t value);
    void Double(double value);
    // Throws nlohmann::json::type_error for text that is not valid UTF-8.
    void String(std::string_view text);

private:
    static constexpr std::size_t lineSize = 128;
    // Whether ",\n", the indent, the quoted name and ": " fit one line buffer.
    bool fitsLine(std::string_view name) const { return depth_ * 2 + name.size() + 6 <= lineSize; }

    std::string& out_;
    std::size_t depth_ = 0;
    bool objectEmpty_ = false;
};

}  // namespace Dravin::Architecture::Basic
