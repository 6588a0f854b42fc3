#include "Core/Architecture/Basic/JsonPayload.h"

#include "Core/Architecture/Basic/AsciiText.h"

#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

namespace {

// The payload as JSON; `blankIsAbsent` says whether no payload or blank text reads as
// null or goes to the parser, which refuses it.
nlohmann::ordered_json payloadJson(const Event::Object& payload, bool blankIsAbsent) {
    const auto fromText = [blankIsAbsent](std::string_view text) -> nlohmann::ordered_json {
        if (blankIsAbsent && AsciiText::TrimBlanks(text).empty()) return nullptr;
        return JsonMapper::ParseText(text);
    };
    if (payload.IsNull()) return fromText({});
    if (const auto* text = payload.As<std::string>()) return fromText(*text);
    nlohmann::ordered_json json = payload.ToJson();
    if (json.is_string()) return fromText(json.get_ref<const std::string&>());
    return json;
}

}  // namespace

nlohmann::ordered_json JsonPayload::Json(const Event::Object& payload) { return payloadJson(payload, true); }

nlohmann::ordered_json JsonPayload::RequiredJson(const Event::Object& payload) { return payloadJson(payload, false); }

}  // namespace Dravin::Architecture::Basic
