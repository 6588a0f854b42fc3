#pragma once

#include "Core/Profile/Templates/ReversibleBaseModel.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace Dravin::Profile::Templates::Codec {

// A plain record that may be absent, laid out by its own Layout(): read into a new
// record, written from the record held or, when absent, from a record built empty (so
// as its empty values, zeros).
template <typename Owner, typename Record>
class OptionalRecordField {
public:
    constexpr explicit OptionalRecordField(std::optional<Record> Owner::*member) noexcept : member_(member) {}

    constexpr std::int32_t Size() const noexcept { return Record::Layout().Size(); }

    void Read(ReversibleBaseModel& reader, Owner& target) const {
        Record record;
        Record::Layout().Read(reader, record);
        target.*member_ = std::move(record);
    }

    void Write(Owner& target, ReversibleBaseModel::Bytes& out) const {
        Record empty;
        Record& record = (target.*member_) ? *(target.*member_) : empty;
        const auto bytes = Record::Layout().Write(record);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

private:
    std::optional<Record> Owner::*member_;
};

template <typename Owner, typename Record>
constexpr auto OptionalRecord(std::optional<Record> Owner::*member) noexcept {
    return OptionalRecordField<Owner, Record>(member);
}

}  // namespace Dravin::Profile::Templates::Codec
