#pragma once

#include "Core/Profile/Templates/Codec/WritePolicy.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace Dravin::Profile::Templates::Codec {

// One byte held in an enumeration member; every byte value is kept as read, also one
// without a member, and written back through `Policy`.
template <typename Owner, typename Member, typename Policy>
class EnumByteField {
    static_assert(std::is_enum_v<Member>);

public:
    constexpr EnumByteField(std::string_view name, Member Owner::*member) noexcept : name_(name), member_(member) {}

    constexpr std::int32_t Size() const noexcept { return 1; }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        target.*member_ = static_cast<Member>(reader.TakeAInt());
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        const auto number = static_cast<std::int64_t>(static_cast<std::underlying_type_t<Member>>(target.*member_));
        out.push_back(static_cast<std::uint8_t>(Policy::Apply(number, 1, name_)));
    }

private:
    std::string_view name_;
    Member Owner::*member_;
};

// Values below 0 are written as 0, above 255 as 255.
template <typename Owner, typename Member>
constexpr auto ClampedEnumByte(std::string_view name, Member Owner::*member) noexcept {
    return EnumByteField<Owner, Member, ClampToRange>(name, member);
}

}  // namespace Dravin::Profile::Templates::Codec
