#include "Core/Architecture/Logger/UntrustedText.h"

#include "Core/Architecture/Basic/Utf8.h"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <span>

namespace Dravin::Architecture::Logger {

std::string UntrustedText::ForLog(std::string_view text) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::string_view kept = text.substr(0, Basic::Utf8::BoundaryAtOrBefore(bytes, MaxLogBytes));
    std::string line;
    line.reserve(kept.size() + 32);
    for (const char c : kept) {
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
    if (kept.size() < text.size()) {
        fmt::format_to(std::back_inserter(line), "… [{} bytes left out]", text.size() - kept.size());
    }
    return line;
}

}  // namespace Dravin::Architecture::Logger
