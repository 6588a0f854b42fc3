#pragma once

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Dravin::Profile::Templates::Codec {

// One module per label, in the order of the labels, held in a map by label that keeps the
// order its entries were added in. Reading sets (or replaces) each label's entry; writing
// takes each label's entry, fails with InvalidOperationException `missing` followed by the
// first label the map lacks, and leaves entries under other keys out.
template <typename Owner, typename Element>
class LabelledModuleMapField {
public:
    using Map = nlohmann::ordered_map<std::string, Element>;

    constexpr LabelledModuleMapField(Map Owner::*member, std::span<const std::string_view> labels,
                                     std::string_view missing) noexcept
        : member_(member), labels_(labels), missing_(missing) {}

    constexpr std::int32_t Size() const noexcept {
        return static_cast<std::int32_t>(labels_.size()) * Element::GetPacketLength();
    }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        for (const std::string_view label : labels_) {
            (target.*member_)[std::string(label)] = Element(reader.TakeBytes(Element::GetPacketLength()));
        }
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        auto& map = target.*member_;
        for (const std::string_view label : labels_) {
            const auto found = map.find(std::string(label));
            if (found == map.end()) {
                throw Architecture::Basic::InvalidOperationException(std::string(missing_) + std::string(label));
            }
            const auto bytes = found->second.Serialize();
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }

private:
    Map Owner::*member_;
    std::span<const std::string_view> labels_;
    std::string_view missing_;
};

template <typename Owner, typename Element>
constexpr auto LabelledModuleMap(nlohmann::ordered_map<std::string, Element> Owner::*member,
                                 std::span<const std::string_view> labels, std::string_view missing) noexcept {
    return LabelledModuleMapField<Owner, Element>(member, labels, missing);
}

}  // namespace Dravin::Profile::Templates::Codec
