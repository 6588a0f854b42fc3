/*
 * Wraps a one-byte field so that reading goes through the wrapped field into the owner, while
 * writing ignores the owner and appends a constant; a value read or set there does not reach the
 * image.
 */
#pragma once

#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>

namespace Dravin::Profile::Templates::Codec {

// A one-byte field read as `Inner` reads it, but always written as one fixed byte.
template <typename Inner>
class WrittenAsField {
public:
    constexpr WrittenAsField(Inner inner, std::uint8_t written) noexcept : inner_(inner), written_(written) {}

    constexpr std::int32_t Size() const noexcept { return 1; }

    // `Inner` must take exactly one byte here, because Size reports 1 without asking it.
    template <typename Owner>
    void Read(ReversibleBaseModel& reader, Owner& target) const {
        inner_.Read(reader, target);
    }

    template <typename Owner>
    void Write(Owner&, ReversibleBaseModel::Bytes& out) const {
        out.push_back(written_);
    }

private:
    Inner inner_;
    std::uint8_t written_;
};

template <typename Inner>
constexpr auto WrittenAs(Inner inner, std::uint8_t written) noexcept {
    return WrittenAsField<Inner>(inner, written);
}

}  // namespace Dravin::Profile::Templates::Codec
