#pragma once

#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Event/Object.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace Dravin::Architecture::Basic {

// Reads the payload of a page message or request into its record. The page sends a
// record as an object, or as a string holding its JSON; missing members keep their
// defaults and keys the record lacks are ignored.
class JsonPayload {
public:
    // Null for an absent payload (no payload, JSON null or blank text). Throws
    // FormatException, naming the key, for a payload that does not read as the record.
    template <typename Record>
    static std::optional<Record> Read(const Event::Object& payload) {
        const nlohmann::ordered_json json = Json(payload);
        if (json.is_null()) return std::nullopt;
        return JsonMapper::FromJson<Record>(json);
    }

    // As Read, for a record the payload must hold: no payload and blank text fail with
    // FormatException as text that is not JSON.
    template <typename Record>
    static Record ReadRequired(const Event::Object& payload) {
        return JsonMapper::FromJson<Record>(RequiredJson(payload));
    }

    // The payload as JSON: text, boxed as a string or as a JSON string, is parsed as JSON
    // text; any other box gives its JSON form. Null for an absent payload.
    static nlohmann::ordered_json Json(const Event::Object& payload);

    // As Json, but no payload and blank text fail as text that is not JSON.
    static nlohmann::ordered_json RequiredJson(const Event::Object& payload);
};

}  // namespace Dravin::Architecture::Basic
