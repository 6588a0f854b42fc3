/*
 * Turns a page request's payload into JSON. A null payload or blank text gives JSON null, other
 * text is parsed as JSON, and the rest is converted as it stands.
 */
#include "Core/Devices/RequestPayload.h"

#include "Core/Architecture/Basic/AsciiText.h"

#include <string_view>

namespace Dravin::Devices {

namespace {

nlohmann::ordered_json requestPayloadFromText(std::string_view text) {
    if (Architecture::Basic::AsciiText::TrimBlanks(text).empty()) return nullptr;
    return Architecture::Basic::JsonMapper::ParseText(text);
}

}  // namespace

nlohmann::ordered_json RequestPayload::Json(const Architecture::Event::Object& payload) {
    if (payload.IsNull()) return nullptr;
    if (const auto* text = payload.As<std::string>()) return requestPayloadFromText(*text);
    nlohmann::ordered_json json = payload.ToJson();
    // A payload that converts to a JSON string is parsed too, so both text routes share the
    // blank-text rule.
    if (json.is_string()) return requestPayloadFromText(json.get_ref<const std::string&>());
    return json;
}

}  // namespace Dravin::Devices
