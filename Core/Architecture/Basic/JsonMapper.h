#pragma once

// Declarative JSON for records: declare a record's members once and both directions
// follow from that one declaration.
//
//     struct Point {
//         std::int32_t x = 0;
//         std::int32_t y = 0;
//
//         static constexpr auto JsonFields() {
//             return std::tuple{JsonField("x", &Point::x), JsonField("y", &Point::y)};
//         }
//     };
//
//     nlohmann::ordered_json json = JsonMapper::ToJson(point);   // or: ordered_json json = point;
//     Point back = JsonMapper::FromJson<Point>(json);            // or: json.get<Point>()
//     Point parsed = JsonMapper::Parse<Point>(R"({"X": 3})");    // text from outside
//
// Writing: one key per declared member, in declared order (ordered_json); absent values
// (empty std::optional, null std::shared_ptr) as null; enumerations as their numbers;
// lists as arrays; nlohmann::ordered_map<std::string, T> as objects in insertion order;
// nested records as objects.
//
// Reading:
// - keys match members regardless of letter case, and when the document names a member
//   twice the later value counts; keys that name no member are ignored; a member whose
//   key is missing keeps the value the record's constructor gave it;
// - scalars convert between the JSON forms the page mixes up: a number or true/false
//   into a text member as its JSON text (17 as "17", 2.5 as "2.5", true as "true"); a
//   text holding a number as JSON writes it, blanks around it allowed, into a number
//   member ("3", " -2.5 "); 0 and 1 (in any number form) and the texts "true" and
//   "false" (any letter case, blanks around allowed) into true/false;
// - what still does not fit fails with FormatException naming the key's path and the
//   kind of value found, never a text's content, for example
//   "JSON key 'BasicInfo.motor.leftMotor' must hold a 32-bit integer, not a string":
//   another JSON type, a text that holds no number, an integer outside the member's range,
//   a fraction in an integer member (also as text: "2.5"), another number or text for
//   true/false;
// - null reads as empty text in a text member (a key name of a profile's mapKeys thus
//   reads as no key) and as absent in members that can be absent (std::optional,
//   std::shared_ptr, Event::Object); a text member declared with JsonNull::Refused, and
//   every other kind, refuses it, except a list declared with JsonNull::AsEmpty, which
//   reads null as empty and a null item as an item built empty; a present nested record,
//   list or map is built afresh from the JSON.
//
// Member kinds: bool, integers, floating point, enumerations, std::string, records,
// std::optional<T>, std::shared_ptr<T>, std::vector<T>, nlohmann::ordered_map<std::string, T>,
// nlohmann::ordered_json (kept untyped) and Event::Object (written through the boxed
// value's JSON form, read back as the untyped JSON). A derived record lists its base's
// members in its own JsonFields() (member pointers of the base work as they are). A type
// that cannot hold JsonFields() itself is declared by specialising JsonFieldsOf<T> (see
// JsonColors.h). Records also convert with nlohmann's own get<T>() and assignment.

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonPath.h"
#include "Core/Architecture/Basic/JsonValue.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Dravin::Architecture::Basic {

namespace JsonDetail {

// The index of the declared key that `key` names, or the number of keys for none.
template <typename Fields>
std::size_t FindField(const Fields& fields, std::string_view key) {
    const auto keys = std::apply(
        [](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.Key...}; }, fields);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (AsciiText::EqualsIgnoringCase(keys[i], key)) return i;
    }
    return keys.size();
}

template <typename Field>
struct MemberType;
template <typename Owner, typename Member>
struct MemberType<JsonField<Owner, Member>> {
    using Type = Member;
};
template <typename Field>
using MemberOf = typename MemberType<std::remove_cvref_t<Field>>::Type;

}  // namespace JsonDetail

template <typename T>
struct JsonValue<T, std::enable_if_t<JsonRecord<T>>> {
    static nlohmann::ordered_json Write(const T& record) {
        auto object = nlohmann::ordered_json::object();
        std::apply(
            [&](const auto&... field) {
                ((object[std::string(field.Key)] =
                      JsonValue<JsonDetail::MemberOf<decltype(field)>>::Write(record.*(field.Pointer))),
                 ...);
            },
            JsonDetail::FieldsOf<T>());
        return object;
    }

    template <typename J>
    static void Read(const J& json, T& record, const JsonPath& path) {
        if (!json.is_object()) path.Fail("an object", JsonDetail::Describe(json));
        const auto fields = JsonDetail::FieldsOf<T>();
        for (auto it = json.begin(); it != json.end(); ++it) {
            const std::size_t target = JsonDetail::FindField(fields, it.key());
            std::apply(
                [&](const auto&... field) {
                    std::size_t index = 0;
                    ((index++ == target ? readField(field, it.value(), record, path) : void()), ...);
                },
                fields);
        }
    }

private:
    template <typename Field, typename J>
    static void readField(const Field& field, const J& json, T& record, const JsonPath& path) {
        using Member = JsonDetail::MemberOf<Field>;
        const JsonPath at = path.Key(field.Key);
        if constexpr (std::is_same_v<Member, std::string>) {
            if (json.is_null() && field.Null == JsonNull::Refused) at.Fail(JsonValue<Member>::Expected, "null");
        }
        if constexpr (IsJsonList<Member>) {
            if (field.Null == JsonNull::AsEmpty) {
                JsonValue<Member>::ReadNullAsEmpty(json, record.*(field.Pointer), at);
                return;
            }
        }
        JsonValue<Member>::Read(json, record.*(field.Pointer), at);
    }
};

class JsonMapper {
public:
    template <typename T>
    static nlohmann::ordered_json ToJson(const T& value) {
        return JsonValue<T>::Write(value);
    }

    // Reads into `target`, leaving members whose keys are missing as they are.
    template <typename T, typename J>
    static void Populate(const J& json, T& target) {
        JsonValue<T>::Read(json, target, JsonPath());
    }

    template <typename T, typename J>
    static T FromJson(const J& json) {
        return FromJson<T>(json, JsonPath());
    }

    // A value taken out of a larger document: errors name its place `at` in that document.
    template <typename T, typename J>
    static T FromJson(const J& json, const JsonPath& at) {
        T value{};
        JsonValue<T>::Read(json, value, at);
        return value;
    }

    // JSON text from outside: text that is not JSON fails with FormatException too.
    template <typename T>
    static T Parse(std::string_view text) {
        return FromJson<T>(ParseText(text));
    }

    // JSON text from outside as a tree. The escape of an unpaired surrogate reads as U+FFFD
    // (LoneSurrogateEscapes); text that is not JSON fails with FormatException.
    static nlohmann::ordered_json ParseText(std::string_view text);
};

}  // namespace Dravin::Architecture::Basic

// Lets nlohmann's own conversions (assignment, get<T>(), Event::Object's ToJson) use the
// declared members.
namespace nlohmann {
template <typename T>
struct adl_serializer<T, std::enable_if_t<Dravin::Architecture::Basic::JsonRecord<T>>> {
    template <typename BasicJsonType>
    static void to_json(BasicJsonType& json, const T& value) {
        json = BasicJsonType(Dravin::Architecture::Basic::JsonMapper::ToJson(value));
    }
    template <typename BasicJsonType>
    static void from_json(const BasicJsonType& json, T& value) {
        Dravin::Architecture::Basic::JsonMapper::Populate(json, value);
    }
};
}  // namespace nlohmann
