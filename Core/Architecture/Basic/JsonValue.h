#pragma once

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/JsonPath.h"
#include "Core/Architecture/Event/Object.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Basic {

// A record declares its JSON members with a class-level JsonFields() (see JsonMapper.h).
// A type that cannot declare them itself (a value type of another module) gets them by a
// specialisation of JsonFieldsOf with a class-level Fields().
template <typename T>
struct JsonFieldsOf;

template <typename T>
concept DeclaresJsonFields = requires {
    T::JsonFields();
};

template <typename T>
concept HasJsonFieldsOf = requires {
    JsonFieldsOf<T>::Fields();
};

template <typename T>
concept JsonRecord = DeclaresJsonFields<T> || HasJsonFieldsOf<T>;

namespace JsonDetail {

template <JsonRecord T>
constexpr auto FieldsOf() {
    if constexpr (DeclaresJsonFields<T>) {
        return T::JsonFields();
    } else {
        return JsonFieldsOf<T>::Fields();
    }
}

}  // namespace JsonDetail

// How one kind of member value is written to and read from JSON. Reading checks the JSON
// type first, converts between the scalar forms the page mixes up (numbers, texts,
// true/false) and fails with the member's path for anything else, so no value from
// outside can reach a member it does not fit.
template <typename T, typename Enable = void>
struct JsonValue;

namespace JsonDetail {

// "a string", "null", "2.5": what was found where something else was needed.
template <typename J>
std::string Describe(const J& json) {
    switch (json.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return "the number " + json.dump();
    default:
        return json.type_name();
    }
}

template <typename I>
std::string IntegerRange() {
    if constexpr (std::is_same_v<I, std::int32_t>) {
        return "a 32-bit integer";
    } else {
        return "an integer from " + std::to_string(std::numeric_limits<I>::min()) + " to " +
               std::to_string(std::numeric_limits<I>::max());
    }
}

// The number a text holds, for a number member: the text without its surrounding blanks
// must be a number as JSON writes it ("3", "-2.5", "1e3"; not "+3", "0x1F" or "NaN").
// Anything else gives null.
template <typename J>
J NumberInText(const J& json) {
    const std::string_view text = AsciiText::TrimBlanks(json.template get_ref<const typename J::string_t&>());
    // A number starts with a minus or a digit; checking that first keeps the parser from
    // building anything but a number.
    if (text.empty() || (text.front() != '-' && (text.front() < '0' || text.front() > '9'))) return J();
    J number = J::parse(text, nullptr, false);
    return number.is_number() ? number : J();
}

// Untyped JSON is copied by recursion, so a value nested deeper than this is refused
// before it is copied; the page's records nest a few levels.
inline constexpr std::size_t MaxUntypedDepth = 64;

template <typename J>
void CheckUntypedDepth(const J& json, const JsonPath& path) {
    std::vector<std::pair<const J*, std::size_t>> pending{{&json, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured()) continue;
        if (depth > MaxUntypedDepth) {
            path.Fail("JSON nested at most " + std::to_string(MaxUntypedDepth) + " levels deep", "deeper nesting");
        }
        for (const auto& child : *value) pending.emplace_back(&child, depth + 1);
    }
}

}  // namespace JsonDetail

// true and false, the numbers 0 and 1 in any number form, and the texts "true" and
// "false" in any letter case and with surrounding blanks.
template <>
struct JsonValue<bool> {
    static nlohmann::ordered_json Write(bool value) { return value; }
    template <typename J>
    static void Read(const J& json, bool& target, const JsonPath& path) {
        if (json.is_boolean()) {
            target = json.template get<bool>();
            return;
        }
        if (json.is_number()) {
            const auto value = json.template get<double>();
            if (value == 0 || value == 1) {
                target = value == 1;
                return;
            }
        } else if (json.is_string()) {
            const std::string_view text = AsciiText::TrimBlanks(json.template get_ref<const typename J::string_t&>());
            if (AsciiText::EqualsIgnoringCase(text, "true") || AsciiText::EqualsIgnoringCase(text, "false")) {
                target = AsciiText::EqualsIgnoringCase(text, "true");
                return;
            }
        }
        path.Fail("true or false", JsonDetail::Describe(json));
    }
};

// Integers must be whole numbers within the member's range; a float is taken only when
// it is whole (the page's numbers all arrive as doubles on its side), and a text by the
// number it holds.
template <typename I>
struct JsonValue<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static nlohmann::ordered_json Write(I value) { return value; }
    template <typename J>
    static void Read(const J& json, I& target, const JsonPath& path) {
        const bool read =
            json.is_string() ? readNumber(JsonDetail::NumberInText(json), target) : readNumber(json, target);
        if (!read) path.Fail(JsonDetail::IntegerRange<I>(), JsonDetail::Describe(json));
    }

private:
    template <typename J>
    static bool readNumber(const J& json, I& target) {
        constexpr auto low = std::numeric_limits<I>::min();
        constexpr auto high = std::numeric_limits<I>::max();
        if (json.is_number_unsigned()) {
            const auto value = json.template get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(high)) return false;
            target = static_cast<I>(value);
        } else if (json.is_number_integer()) {
            const auto value = json.template get<std::int64_t>();
            if (value < static_cast<std::int64_t>(low) || value > static_cast<std::int64_t>(high)) return false;
            target = static_cast<I>(value);
        } else if (json.is_number_float()) {
            const auto value = json.template get<double>();
            if (!std::isfinite(value) || std::floor(value) != value || value < static_cast<double>(low) ||
                value > static_cast<double>(high)) {
                return false;
            }
            target = static_cast<I>(value);
        } else {
            return false;
        }
        return true;
    }
};

// Any number, or a text by the number it holds.
template <typename F>
struct JsonValue<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static nlohmann::ordered_json Write(F value) { return value; }
    template <typename J>
    static void Read(const J& json, F& target, const JsonPath& path) {
        if (json.is_number()) {
            target = json.template get<F>();
            return;
        }
        const J number = json.is_string() ? JsonDetail::NumberInText(json) : J();
        if (!number.is_number()) path.Fail("a number", JsonDetail::Describe(json));
        target = number.template get<F>();
    }
};

// An enumeration that the page may also send by member name declares its names by
// specialising this trait with a class-level `Names`, an array of {name, member} pairs:
//
//     template <>
//     struct JsonEnumNames<TestingMode> {
//         static constexpr std::array<std::pair<std::string_view, TestingMode>, 2> Names{
//             {{"Mapped", TestingMode::Mapped}, {"Original", TestingMode::Original}}};
//     };
template <typename E>
struct JsonEnumNames;

template <typename E>
concept JsonNamedEnum = std::is_enum_v<E> && requires {
    JsonEnumNames<E>::Names;
};

// Enumerations travel as their numbers; any number of the underlying type is taken, as a
// value that names no member is still a value of the type. An enumeration with declared
// names is also read from a member's name in any letter case, blanks around allowed; it
// is still written as its number.
template <typename E>
struct JsonValue<E, std::enable_if_t<std::is_enum_v<E>>> {
    using Underlying = std::underlying_type_t<E>;
    static nlohmann::ordered_json Write(E value) { return static_cast<Underlying>(value); }
    template <typename J>
    static void Read(const J& json, E& target, const JsonPath& path) {
        if constexpr (JsonNamedEnum<E>) {
            if (json.is_string() && readName(json.template get_ref<const typename J::string_t&>(), target)) return;
            if (json.is_string() && JsonDetail::NumberInText(json).is_null()) {
                path.Fail("a member name or " + JsonDetail::IntegerRange<Underlying>(), "an unknown name");
            }
        }
        Underlying number{};
        JsonValue<Underlying>::Read(json, number, path);
        target = static_cast<E>(number);
    }

private:
    static bool readName(std::string_view text, E& target) {
        const std::string_view name = AsciiText::TrimBlanks(text);
        for (const auto& [memberName, member] : JsonEnumNames<E>::Names) {
            if (AsciiText::EqualsIgnoringCase(memberName, name)) {
                target = member;
                return true;
            }
        }
        return false;
    }
};

// A text; a number or true/false as its JSON text (17 as "17", true as "true"), null
// as empty text.
template <>
struct JsonValue<std::string> {
    static constexpr std::string_view Expected = "a string";

    static nlohmann::ordered_json Write(const std::string& value) { return value; }
    template <typename J>
    static void Read(const J& json, std::string& target, const JsonPath& path) {
        if (json.is_string()) {
            target = json.template get<std::string>();
        } else if (json.is_number() || json.is_boolean()) {
            target = json.dump();
        } else if (json.is_null()) {
            target.clear();
        } else {
            path.Fail(Expected, JsonDetail::Describe(json));
        }
    }
};

// An absent value is null both ways. A present one is read into a fresh value, so a
// nested record starts from its constructor's defaults.
template <typename T>
struct JsonValue<std::optional<T>> {
    static nlohmann::ordered_json Write(const std::optional<T>& value) {
        return value ? JsonValue<T>::Write(*value) : nlohmann::ordered_json();
    }
    template <typename J>
    static void Read(const J& json, std::optional<T>& target, const JsonPath& path) {
        if (json.is_null()) {
            target.reset();
            return;
        }
        T value{};
        JsonValue<T>::Read(json, value, path);
        target = std::move(value);
    }
};

template <typename T>
struct JsonValue<std::shared_ptr<T>> {
    static nlohmann::ordered_json Write(const std::shared_ptr<T>& value) {
        return value ? JsonValue<T>::Write(*value) : nlohmann::ordered_json();
    }
    template <typename J>
    static void Read(const J& json, std::shared_ptr<T>& target, const JsonPath& path) {
        if (json.is_null()) {
            target.reset();
            return;
        }
        auto value = std::make_shared<T>();
        JsonValue<T>::Read(json, *value, path);
        target = std::move(value);
    }
};

// A list is replaced by the array's items.
template <typename T>
struct JsonValue<std::vector<T>> {
    static nlohmann::ordered_json Write(const std::vector<T>& values) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& value : values) array.push_back(JsonValue<T>::Write(value));
        return array;
    }
    template <typename J>
    static void Read(const J& json, std::vector<T>& target, const JsonPath& path) {
        readItems(json, target, path, false);
    }

    // Null as an empty list, a null item as an item built empty (JsonNull::AsEmpty).
    template <typename J>
    static void ReadNullAsEmpty(const J& json, std::vector<T>& target, const JsonPath& path) {
        if (json.is_null()) {
            target.clear();
            return;
        }
        readItems(json, target, path, true);
    }

private:
    template <typename J>
    static void readItems(const J& json, std::vector<T>& target, const JsonPath& path, bool nullItemsEmpty) {
        if (!json.is_array()) path.Fail("an array", JsonDetail::Describe(json));
        std::vector<T> values(json.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (nullItemsEmpty && json[i].is_null()) continue;
            JsonValue<T>::Read(json[i], values[i], path.Index(i));
        }
        target = std::move(values);
    }
};

// A map keyed by text keeps its insertion order, on the page and back; it is replaced by
// the object's members in document order.
template <typename T>
struct JsonValue<nlohmann::ordered_map<std::string, T>> {
    using Map = nlohmann::ordered_map<std::string, T>;
    static nlohmann::ordered_json Write(const Map& values) {
        auto object = nlohmann::ordered_json::object();
        for (const auto& [key, value] : values) object[key] = JsonValue<T>::Write(value);
        return object;
    }
    template <typename J>
    static void Read(const J& json, Map& target, const JsonPath& path) {
        if (!json.is_object()) path.Fail("an object", JsonDetail::Describe(json));
        Map values;
        for (auto it = json.begin(); it != json.end(); ++it) {
            T value{};
            JsonValue<T>::Read(it.value(), value, path.Key(it.key()));
            values[it.key()] = std::move(value);
        }
        target = std::move(values);
    }
};

// Untyped JSON kept as it came.
template <>
struct JsonValue<nlohmann::ordered_json> {
    static nlohmann::ordered_json Write(const nlohmann::ordered_json& value) { return value; }
    template <typename J>
    static void Read(const J& json, nlohmann::ordered_json& target, const JsonPath& path) {
        JsonDetail::CheckUntypedDepth(json, path);
        target = nlohmann::ordered_json(json);
    }
};

// "Any object": written through the boxed value's own JSON form; read back as the
// untyped JSON (a boxed ordered_json, or null), which its user converts to the record it
// expects.
template <>
struct JsonValue<Event::Object> {
    static nlohmann::ordered_json Write(const Event::Object& value) { return value.ToJson(); }
    template <typename J>
    static void Read(const J& json, Event::Object& target, const JsonPath& path) {
        JsonDetail::CheckUntypedDepth(json, path);
        target = json.is_null() ? Event::Object() : Event::Object(nlohmann::ordered_json(json));
    }
};

}  // namespace Dravin::Architecture::Basic
