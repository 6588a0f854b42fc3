#pragma once

#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>

namespace Dravin::Profile::Templates::Codec {

enum class BytesWrite {
    // Zero bytes are added up to the field's length; a longer sequence is written whole.
    PadToLength,
    // The bytes as they are held, however many.
    AsHeld,
};

// A run of bytes held as read (reserved bytes, say). Reading takes what exists of the
// field's length, as TakeBytes does.
template <typename Owner>
class BytesField {
public:
    constexpr BytesField(ReversibleBaseModel::Bytes Owner::*member, std::int32_t length, BytesWrite write) noexcept
        : member_(member), length_(length), write_(write) {}

    constexpr std::int32_t Size() const noexcept { return length_; }

    void Read(ReversibleBaseModel& reader, Owner& target) const { target.*member_ = reader.TakeBytes(length_); }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        const auto& held = target.*member_;
        out.insert(out.end(), held.begin(), held.end());
        if (write_ == BytesWrite::PadToLength && held.size() < static_cast<std::size_t>(length_)) {
            out.insert(out.end(), static_cast<std::size_t>(length_) - held.size(), std::uint8_t{0});
        }
    }

private:
    ReversibleBaseModel::Bytes Owner::*member_;
    std::int32_t length_;
    BytesWrite write_;
};

template <typename Owner>
constexpr auto Reserve(ReversibleBaseModel::Bytes Owner::*member, std::int32_t length) noexcept {
    return BytesField<Owner>(member, length, BytesWrite::PadToLength);
}

template <typename Owner>
constexpr auto RawBytes(ReversibleBaseModel::Bytes Owner::*member, std::int32_t length) noexcept {
    return BytesField<Owner>(member, length, BytesWrite::AsHeld);
}

}  // namespace Dravin::Profile::Templates::Codec
