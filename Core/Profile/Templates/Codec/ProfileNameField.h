#pragma once

#include "Core/Profile/Templates/Codec/ProfileNameText.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>
#include <string>

namespace Dravin::Profile::Templates::Codec {

// A profile name: the raw field bytes kept in one member, its text in another
// (ProfileNameText's rules). Writing stores the text and makes the written bytes the new
// raw field.
template <typename Owner>
class ProfileNameField {
public:
    constexpr ProfileNameField(ReversibleBaseModel::Bytes Owner::*raw, std::string Owner::*text,
                               std::int32_t length) noexcept
        : raw_(raw), text_(text), length_(length) {}

    constexpr std::int32_t Size() const noexcept { return length_; }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        target.*raw_ = reader.TakeBytes(length_);
        target.*text_ = ProfileNameText::Read(target.*raw_);
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        target.*raw_ = ProfileNameText::Write(target.*text_, static_cast<std::size_t>(length_));
        out.insert(out.end(), (target.*raw_).begin(), (target.*raw_).end());
    }

private:
    ReversibleBaseModel::Bytes Owner::*raw_;
    std::string Owner::*text_;
    std::int32_t length_;
};

template <typename Owner>
constexpr auto ProfileName(ReversibleBaseModel::Bytes Owner::*raw, std::string Owner::*text,
                           std::int32_t length) noexcept {
    return ProfileNameField<Owner>(raw, text, length);
}

}  // namespace Dravin::Profile::Templates::Codec
