#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Architecture::Basic {

// How a member takes null: as its kind reads it (empty text, an absent optional; refused
// by kinds that have no "none"); refused outright, for a text the record cannot do
// without (a message's action must not read as empty); or, for a list whose users
// complete what is missing, null as an empty list and a null item as an item built empty.
enum class JsonNull { AsKindReads, Refused, AsEmpty };

// The member kind JsonNull::AsEmpty is for.
template <typename T>
inline constexpr bool IsJsonList = false;
template <typename T>
inline constexpr bool IsJsonList<std::vector<T>> = true;

// One member of a JSON record: its key, exactly as written, and the member it maps to.
// The member may belong to a base of the record (a property the record inherits).
template <typename Owner, typename Member>
struct JsonField {
    constexpr JsonField(std::string_view key, Member Owner::*member) noexcept : Key(key), Pointer(member) {}

    constexpr JsonField(std::string_view key, Member Owner::*member,
                        JsonNull null) noexcept requires std::same_as<Member, std::string> || IsJsonList<Member>
        : Key(key), Pointer(member), Null(null) {}

    std::string_view Key;
    Member Owner::*Pointer;
    JsonNull Null = JsonNull::AsKindReads;
};

}  // namespace Dravin::Architecture::Basic
