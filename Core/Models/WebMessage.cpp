#include "Core/Models/WebMessage.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"

namespace Dravin::Models {

using Architecture::Basic::FormatException;
using Architecture::Basic::JsonMapper;

WebMessage WebMessage::Parse(std::string_view json) {
    const auto document = JsonMapper::ParseText(json);
    auto message = JsonMapper::FromJson<WebMessage>(document);
    // A null action already fails as a value of the wrong type; a missing one would read
    // as empty text and must not look up the table.
    bool hasAction = false;
    for (const auto& [key, value] : document.items()) {
        hasAction = hasAction || Architecture::Basic::AsciiText::EqualsIgnoringCase(key, "action");
    }
    if (!hasAction) throw FormatException("the message has no \"action\"");
    return message;
}

}  // namespace Dravin::Models
