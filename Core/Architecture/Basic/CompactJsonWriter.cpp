/*
 * Turns a JSON tree into compact text by appending to one string owned by the caller, depth first:
 * Append calls itself for each member and element, so nesting depth becomes call depth. Text
 * already in the string stays in front of the new output.
 */
#include "Core/Architecture/Basic/CompactJsonWriter.h"

#include "Core/Architecture/Basic/JsonString.h"

#include <array>
#include <charconv>

namespace Dravin::Architecture::Basic {

namespace {

// Sized for the longest 64-bit value: -9223372036854775808 takes 20 characters, so the conversion
// cannot run out of room and its error code goes unread. to_chars writes no terminator, hence the
// explicit length.
template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

}  // namespace

void CompactJsonWriter::Append(std::string& out, const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::object: {
        out += '{';
        bool first = true;
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (!first) out += ',';
            first = false;
            JsonString::AppendQuoted(out, member.key());
            out += ':';
            Append(out, member.value());
        }
        out += '}';
        return;
    }
    case Type::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            Append(out, element);
        }
        out += ']';
        return;
    }
    case Type::string:
        JsonString::AppendQuoted(out, value.get_ref<const std::string&>());
        return;
    case Type::number_integer:
        appendInteger(out, value.get<std::int64_t>());
        return;
    // Kept apart from the signed case because values above 9223372036854775807 would turn negative
    // if read as std::int64_t.
    case Type::number_unsigned:
        appendInteger(out, value.get<std::uint64_t>());
        return;
    case Type::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Type::null:
        out += "null";
        return;
    default:
        // Floating numbers (and binary values) are rare here: the library writes them.
        out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
}

}  // namespace Dravin::Architecture::Basic
