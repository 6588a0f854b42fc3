/*
 * Turns a reply's raw bytes into text.
 */
#include "Core/Architecture/Http/HttpResponseMessage.h"

#include "Core/Architecture/Basic/Utf8.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace Dravin::Architecture::Http {

std::string HttpResponseMessage::ReadAsString() const {
    std::string_view body = Content;
    // The mark is three bytes long and is cut from a view, so Content itself keeps it.
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    return Basic::Utf8::Decode(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

}  // namespace Dravin::Architecture::Http
