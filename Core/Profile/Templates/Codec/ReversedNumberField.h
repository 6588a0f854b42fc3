#pragma once

#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace Dravin::Profile::Templates::Codec {

// A number 0..top stored as its distance from `top` (a light speed: the byte 0 is the
// fastest). Reading: top - min(stored, top), so a stored value above `top` reads as 0.
// Writing: the distance between `top` and the value, a negative value counted as 0,
// capped at `top`; so top + 5 is written like top - 5.
template <typename Owner>
class ReversedNumberField {
public:
    constexpr ReversedNumberField(std::int32_t Owner::*member, std::uint8_t top) noexcept
        : member_(member), top_(top) {}

    constexpr std::int32_t Size() const noexcept { return 1; }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        target.*member_ = top_ - std::min<std::int32_t>(reader.TakeAInt(), top_);
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        const std::int64_t value = std::max<std::int64_t>(target.*member_, 0);
        out.push_back(static_cast<std::uint8_t>(std::min<std::int64_t>(std::llabs(top_ - value), top_)));
    }

private:
    std::int32_t Owner::*member_;
    std::uint8_t top_;
};

template <typename Owner>
constexpr auto Reversed(std::int32_t Owner::*member, std::uint8_t top) noexcept {
    return ReversedNumberField<Owner>(member, top);
}

}  // namespace Dravin::Profile::Templates::Codec
