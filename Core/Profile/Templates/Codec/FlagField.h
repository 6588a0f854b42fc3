#pragma once

#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>

namespace Dravin::Profile::Templates::Codec {

// One byte read as true only when it is exactly 1, written as 1 or 0.
template <typename Owner>
class FlagField {
public:
    constexpr explicit FlagField(bool Owner::*member) noexcept : member_(member) {}

    constexpr std::int32_t Size() const noexcept { return 1; }
    void Read(ReversibleBaseModel& reader, Owner& target) const { target.*member_ = reader.TakeABool(); }
    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const { out.push_back(target.*member_ ? 1 : 0); }

private:
    bool Owner::*member_;
};

template <typename Owner>
constexpr auto Flag(bool Owner::*member) noexcept {
    return FlagField<Owner>(member);
}

}  // namespace Dravin::Profile::Templates::Codec
