#pragma once

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace Dravin::Profile::Templates::Codec {

// A nested module: read as a `Construct` over a view of the next
// Construct::GetPacketLength() bytes (it parses itself at once), written as the bytes of
// whatever module the member holds. With `Named`, the module is also given the field's
// name (the key name of a key, trigger or stick profile).
template <typename Owner, typename Element, typename Construct, bool Named>
class ModuleField {
    static_assert(std::is_base_of_v<Element, Construct>);

public:
    constexpr ModuleField(std::string_view name, std::shared_ptr<Element> Owner::*member) noexcept
        : name_(name), member_(member) {}

    constexpr std::int32_t Size() const noexcept { return Construct::GetPacketLength(); }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        auto view = reader.TakeBytes(Construct::GetPacketLength());
        if constexpr (Named) {
            target.*member_ = std::make_shared<Construct>(std::string(name_), std::move(view));
        } else {
            target.*member_ = std::make_shared<Construct>(std::move(view));
        }
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        const auto& module = target.*member_;
        if (!module) {
            throw Architecture::Basic::InvalidOperationException(
                fmt::format("{} is absent, so the image cannot be written", name_));
        }
        const auto bytes = module->Serialize();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

private:
    std::string_view name_;
    std::shared_ptr<Element> Owner::*member_;
};

// `Construct` defaults to the member's own module type; give it to read a derived module
// into a member of its base type.
template <typename Construct = void, typename Owner, typename Element>
constexpr auto Module(std::string_view name, std::shared_ptr<Element> Owner::*member) noexcept {
    using Built = std::conditional_t<std::is_void_v<Construct>, Element, Construct>;
    return ModuleField<Owner, Element, Built, false>(name, member);
}

template <typename Construct = void, typename Owner, typename Element>
constexpr auto NamedModule(std::string_view name, std::shared_ptr<Element> Owner::*member) noexcept {
    using Built = std::conditional_t<std::is_void_v<Construct>, Element, Construct>;
    return ModuleField<Owner, Element, Built, true>(name, member);
}

}  // namespace Dravin::Profile::Templates::Codec
