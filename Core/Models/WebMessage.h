#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Event/Object.h"

#include <string>
#include <string_view>
#include <tuple>

namespace Dravin::Models {

// The envelope of every message between the page and the native side.
struct WebMessage {
    std::string action;
    // Any JSON value the page sent (kept as JSON), any object sent to the page, or null.
    Architecture::Event::Object payload;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        using Architecture::Basic::JsonNull;
        return std::tuple{JsonField("action", &WebMessage::action, JsonNull::Refused),
                          JsonField("payload", &WebMessage::payload)};
    }

    // Reads a page message. Throws FormatException for text that is not a JSON object of
    // the envelope's shape, and for a message without "action" or with a null one.
    static WebMessage Parse(std::string_view json);
};

}  // namespace Dravin::Models
