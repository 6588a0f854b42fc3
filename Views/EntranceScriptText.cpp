/*
 * Turns a method name and its arguments into the text of one script call. The general Build passes
 * each boxed argument to AppendArgument, which probes the held type against a fixed list and falls
 * back to the argument's own JSON. The live-input Build skips the probing, since its argument
 * types are known. Both share appendString and appendKeyState, so a given text or key state comes
 * out the same by either path.
 */
#include "Views/EntranceScriptText.h"

#include "Core/Architecture/Basic/ExtensionMethod.h"
#include "Core/Architecture/Basic/JsonString.h"
#include "Core/Models/InputStateJsonWriter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <tuple>

namespace Dravin::Views {

using Architecture::Event::Object;

namespace {

// Returns false and leaves out untouched for JSON null, which callers treat as an absent argument.
// The replace handler matters because dump's default is to throw on text that is not valid UTF-8.
template <typename Json>
bool appendJson(std::string& out, const Json& json) {
    if (json.is_null()) return false;
    out += json.dump(2, ' ', false, Json::error_handler_t::replace);
    return true;
}

// The integer types a payload may hold; each is written as its digits.
using Integers = std::tuple<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                            std::int64_t, std::uint64_t, long long, unsigned long long>;

// Tries the tuple's types in order. The fold over || stops at the first match, so at most one
// number is appended; false means that the argument holds none of these types.
template <typename Tuple, std::size_t... I>
bool appendInteger(std::string& out, const Object& argument, std::index_sequence<I...>) {
    return ([&] {
        using Integer = std::tuple_element_t<I, Tuple>;
        const auto* value = argument.As<Integer>();
        if (value == nullptr) return false;
        if constexpr (sizeof(Integer) == 1) {
            out += std::to_string(static_cast<int>(*value));
        } else {
            out += std::to_string(*value);
        }
        return true;
    }() || ...);
}

}  // namespace

std::string EntranceScriptText::Build(std::string_view methodName, std::span<const Object> args) {
    std::string script;
    script.reserve(Prefix.size() + methodName.size() + 2);
    script += Prefix;
    script += methodName;
    script += '(';
    bool first = true;
    for (const auto& argument : args) {
        // The mark is taken before the comma, so dropping an absent argument drops its comma as
        // well. Only a written argument clears first: (null, 5) becomes (5), and (1, null, 2)
        // becomes (1,2), with the later argument moving up one position.
        const auto mark = script.size();
        if (!first) script += ',';
        if (AppendArgument(script, argument)) {
            first = false;
        } else {
            script.resize(mark);
        }
    }
    script += ')';
    return script;
}

std::string EntranceScriptText::Build(std::string_view methodName, std::string_view action,
                                      const Models::KeyStateArgs& args) {
    std::string script;
    // An indented input state is some 8 KB; one allocation for the lot.
    script.reserve(12 * 1024);
    script += Prefix;
    script += methodName;
    script += '(';
    appendString(script, action);
    // Neither argument can be absent here, so the comma needs no condition.
    script += ',';
    appendKeyState(script, args);
    script += ')';
    return script;
}

bool EntranceScriptText::AppendArgument(std::string& out, const Object& argument) {
    if (argument.IsNull()) return false;
    if (const auto* text = argument.As<std::string>()) {
        appendString(out, *text);
        return true;
    }
    if (const auto* text = argument.As<std::string_view>()) {
        appendString(out, *text);
        return true;
    }
    if (const auto* flag = argument.As<bool>()) {
        out += *flag ? "true" : "false";
        return true;
    }
    if (appendInteger<Integers>(out, argument, std::make_index_sequence<std::tuple_size_v<Integers>>{})) return true;
    if (const auto* number = argument.As<double>()) {
        out += Architecture::Basic::ExtensionMethod::ToStr(*number);
        return true;
    }
    if (const auto* number = argument.As<float>()) {
        out += Architecture::Basic::ExtensionMethod::ToStr(*number);
        return true;
    }
    if (const auto* state = argument.As<Models::KeyStateArgs>()) {
        appendKeyState(out, *state);
        return true;
    }
    // Values already held as JSON are dumped directly, the ordered kind keeping its keys in
    // insertion order. Anything else is converted by ToJson first. In all three cases a JSON null
    // makes the result false.
    if (const auto* json = argument.As<nlohmann::ordered_json>()) return appendJson(out, *json);
    if (const auto* json = argument.As<nlohmann::json>()) return appendJson(out, *json);
    return appendJson(out, argument.ToJson());
}

void EntranceScriptText::appendString(std::string& out, std::string_view text) {
    Architecture::Basic::JsonString::AppendQuoted(out, text);
}

void EntranceScriptText::appendKeyState(std::string& out, const Models::KeyStateArgs& args) {
    // The writer may have appended part of the state before it throws. Cutting back to the mark
    // removes that part and keeps what the caller had already written, such as the method name and
    // action. Exceptions other than type_error go on to the caller.
    const auto mark = out.size();
    try {
        Models::InputStateJsonWriter::Write(out, args);
    } catch (const nlohmann::json::type_error&) {
        // Text that is not UTF-8 (a device id, say): the slower writer replaces it.
        out.resize(mark);
        appendJson(out, nlohmann::ordered_json(args));
    }
}

}  // namespace Dravin::Views
