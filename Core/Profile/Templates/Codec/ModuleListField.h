/*
 * Turns a vector of shared modules into consecutive fixed-size packets and back, as one entry of
 * an owner's layout. Reading asks the reader for one packet at a time and lets each element parse
 * itself in its constructor; writing calls each element's Serialize and appends the result. The
 * ListWrite mode affects writing only: Read and Size go by the configured count under either mode.
 * NamedModuleList takes that count from the name table, while ModuleList is given it directly.
 */
#pragma once

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Profile::Templates::Codec {

enum class ListWrite {
    // The first `count` entries; fewer fail the write (IndexOutOfRangeException), more are
    // not written.
    Exactly,
    // Every entry held, however many.
    AsHeld,
};

// A run of `count` modules of one type, read into a new list; with `Named`, entry k is
// built with names[k] as its key name.
template <typename Owner, typename Element, bool Named>
class ModuleListField {
public:
    // The name text and the names are held as views, so the storage behind them must outlive the
    // field.
    constexpr ModuleListField(std::string_view name, std::vector<std::shared_ptr<Element>> Owner::*member,
                              std::span<const std::string_view> names, std::int32_t count, ListWrite write) noexcept
        : name_(name), member_(member), names_(names), count_(count), write_(write) {}

    // Depends on the count alone, not on how many entries the owner holds at the moment.
    constexpr std::int32_t Size() const noexcept { return count_ * Element::GetPacketLength(); }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        // The list is built aside and moved in at the end, so if a packet cannot be read or built,
        // the exception leaves the owner's old list in place.
        std::vector<std::shared_ptr<Element>> modules;
        modules.reserve(static_cast<std::size_t>(count_));
        for (std::int32_t k = 0; k < count_; ++k) {
            auto view = reader.TakeBytes(Element::GetPacketLength());
            if constexpr (Named) {
                modules.push_back(
                    std::make_shared<Element>(std::string(names_[static_cast<std::size_t>(k)]), std::move(view)));
            } else {
                modules.push_back(std::make_shared<Element>(std::move(view)));
            }
        }
        target.*member_ = std::move(modules);
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        const auto& modules = target.*member_;
        std::size_t written = modules.size();
        // Checked before a byte is appended. With a count of 4, a list of 3 throws here, and a
        // list of 5 goes on with entries 0 to 3.
        if (write_ == ListWrite::Exactly) {
            written = static_cast<std::size_t>(count_);
            if (modules.size() < written) {
                throw Architecture::Basic::IndexOutOfRangeException(
                    fmt::format("{} holds {} entries, but the image needs {}", name_, modules.size(), count_));
            }
        }
        for (std::size_t k = 0; k < written; ++k) {
            // Tested entry by entry, so the packets of the entries before an absent one are
            // already in `out` when this throws.
            if (!modules[k]) {
                throw Architecture::Basic::InvalidOperationException(
                    fmt::format("entry {} of {} is absent, so the image cannot be written", k, name_));
            }
            const auto bytes = modules[k]->Serialize();
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }

private:
    std::string_view name_;
    std::vector<std::shared_ptr<Element>> Owner::*member_;
    std::span<const std::string_view> names_;
    std::int32_t count_;
    ListWrite write_;
};

// One module per name, each given its name.
template <typename Owner, typename Element>
constexpr auto NamedModuleList(std::string_view name, std::vector<std::shared_ptr<Element>> Owner::*member,
                               std::span<const std::string_view> names, ListWrite write = ListWrite::Exactly) noexcept {
    // Taking the count from the names keeps names_[k] in range for each k that Read visits.
    return ModuleListField<Owner, Element, true>(name, member, names, static_cast<std::int32_t>(names.size()), write);
}

template <typename Owner, typename Element>
constexpr auto ModuleList(std::string_view name, std::vector<std::shared_ptr<Element>> Owner::*member,
                          std::int32_t count, ListWrite write = ListWrite::Exactly) noexcept {
    // The names can stay empty because the unnamed Read branch never indexes them.
    return ModuleListField<Owner, Element, false>(name, member, {}, count, write);
}

}  // namespace Dravin::Profile::Templates::Codec
