#pragma once

#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Profile::Templates::Codec {

// The fields of one image or module in byte order: the single declaration from which its
// length, its reading and its writing all follow. A field is any value with
//     constexpr std::int32_t Size() const;
//     void Read(ReversibleBaseModel& reader, Owner& target) const;
//     void Write(Owner& target, ReversibleBaseModel::Bytes& out) const;
// (Flag, Strict, LowByte, Byte, ClampedByte, BigEndian16, ClampedBigEndian16, WrittenAs,
// Reversed, HexColor, Reserve, RawBytes, ProfileName, Module, NamedModule, ModuleList,
// NamedModuleList);
// write a new kind when an image needs one.
template <typename... Field>
class FieldList {
public:
    constexpr explicit FieldList(Field... fields) noexcept : fields_(fields...) {}

    // The length the fields read.
    constexpr std::int32_t Size() const noexcept {
        return std::apply([](const auto&... field) { return (std::int32_t{0} + ... + field.Size()); }, fields_);
    }

    template <typename Owner>
    void Read(ReversibleBaseModel& reader, Owner& target) const {
        std::apply([&](const auto&... field) { (field.Read(reader, target), ...); }, fields_);
    }

    template <typename Owner>
    ReversibleBaseModel::Bytes Write(Owner& target) const {
        ReversibleBaseModel::Bytes out;
        out.reserve(static_cast<std::size_t>(Size()));
        std::apply([&](const auto&... field) { (field.Write(target, out), ...); }, fields_);
        return out;
    }

private:
    std::tuple<Field...> fields_;
};

template <typename... Field>
constexpr auto Fields(Field... fields) noexcept {
    return FieldList<Field...>(fields...);
}

}  // namespace Dravin::Profile::Templates::Codec
