#pragma once

#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Event/Object.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Dravin::Devices {

// Reads the payload of a page request into its record. The page sends a record as an
// object, or as a string holding its JSON; missing members keep their defaults and keys
// the record lacks are ignored.
class RequestPayload {
public:
    // Null for an absent payload (no payload, JSON null or blank text). Throws
    // FormatException, naming the key, for a payload that does not read as the record.
    template <typename Record>
    static std::optional<Record> Read(const Architecture::Event::Object& payload) {
        const nlohmann::ordered_json json = Json(payload);
        if (json.is_null()) return std::nullopt;
        return Architecture::Basic::JsonMapper::FromJson<Record>(json);
    }

    // The payload as JSON: a string is parsed as JSON text; null for an absent payload.
    static nlohmann::ordered_json Json(const Architecture::Event::Object& payload);
};

}  // namespace Dravin::Devices
