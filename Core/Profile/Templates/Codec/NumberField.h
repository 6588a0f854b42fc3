#pragma once

#include "Core/Profile/Templates/Codec/WritePolicy.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace Dravin::Profile::Templates::Codec {

// An unsigned number of `Width` bytes, most significant first, held in an integer member
// and written back through `Policy`.
template <typename Owner, typename Member, std::int32_t Width, typename Policy>
class NumberField {
    static_assert(std::is_integral_v<Member> && !std::is_same_v<Member, bool>);
    static_assert(Width >= 1 && Width <= 2);
    static_assert(std::numeric_limits<Member>::digits >= 8 * Width, "the member must hold every value the bytes can");

public:
    constexpr NumberField(std::string_view name, Member Owner::*member) noexcept : name_(name), member_(member) {}

    constexpr std::int32_t Size() const noexcept { return Width; }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        std::int32_t value = 0;
        for (std::int32_t i = 0; i < Width; ++i) value = value * 256 + reader.TakeAInt();
        target.*member_ = static_cast<Member>(value);
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        const std::uint32_t stored = Policy::Apply(static_cast<std::int64_t>(target.*member_), Width, name_);
        for (std::int32_t shift = 8 * (Width - 1); shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>((stored >> shift) & 0xFF));
        }
    }

private:
    std::string_view name_;
    Member Owner::*member_;
};

// One byte; a value outside 0..255 fails the write (OverflowException).
template <typename Owner, typename Member>
constexpr auto Strict(std::string_view name, Member Owner::*member) noexcept {
    return NumberField<Owner, Member, 1, FailOutsideRange>(name, member);
}

// One byte; the low 8 bits are written.
template <typename Owner, typename Member>
constexpr auto LowByte(std::string_view name, Member Owner::*member) noexcept {
    return NumberField<Owner, Member, 1, KeepLowBits>(name, member);
}

// One byte, held as an 8-bit value and written as it is.
template <typename Owner>
constexpr auto Byte(std::string_view name, std::uint8_t Owner::*member) noexcept {
    return NumberField<Owner, std::uint8_t, 1, KeepLowBits>(name, member);
}

// One byte; values below 0 are written as 0, above 255 as 255.
template <typename Owner, typename Member>
constexpr auto ClampedByte(std::string_view name, Member Owner::*member) noexcept {
    return NumberField<Owner, Member, 1, ClampToRange>(name, member);
}

// Two bytes, high byte first; the low 16 bits are written.
template <typename Owner, typename Member>
constexpr auto BigEndian16(std::string_view name, Member Owner::*member) noexcept {
    return NumberField<Owner, Member, 2, KeepLowBits>(name, member);
}

// Two bytes, high byte first; values are clamped to 0..65535.
template <typename Owner, typename Member>
constexpr auto ClampedBigEndian16(std::string_view name, Member Owner::*member) noexcept {
    return NumberField<Owner, Member, 2, ClampToRange>(name, member);
}

}  // namespace Dravin::Profile::Templates::Codec
