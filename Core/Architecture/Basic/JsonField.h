#pragma once

#include <string_view>

namespace Dravin::Architecture::Basic {

// One member of a JSON record: its key, exactly as written, and the member it maps to.
// The member may belong to a base of the record (a property the record inherits).
template <typename Owner, typename Member>
struct JsonField {
    constexpr JsonField(std::string_view key, Member Owner::*member) noexcept : Key(key), Pointer(member) {}

    std::string_view Key;
    Member Owner::*Pointer;
};

}  // namespace Dravin::Architecture::Basic
