#include "Core/Profile/Templates/Codec/ProfileNameText.h"

#include "Core/Architecture/Basic/ExtensionMethod.h"
#include "Core/Architecture/Basic/Utf8.h"

namespace Dravin::Profile::Templates::Codec {

using Architecture::Basic::ExtensionMethod;
using Architecture::Basic::Utf8;

namespace {

// NUL and U+0001 are single bytes in UTF-8 and never part of a longer character, so
// trimming works on the encoded text directly.
void trimEnd(std::string& text, char c) {
    const auto last = text.find_last_not_of(c);
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void trimStart(std::string& text, char c) { text.erase(0, text.find_first_not_of(c)); }

}  // namespace

std::string ProfileNameText::Read(std::span<const std::uint8_t> field) {
    std::string name = Utf8::Decode(field);
    if (name.empty()) return name;
    trimEnd(name, '\0');
    trimEnd(name, '\x01');
    trimStart(name, '\0');
    trimStart(name, '\x01');
    return name;
}

std::vector<std::uint8_t> ProfileNameText::Write(const std::string& name, std::size_t length) {
    std::vector<std::uint8_t> bytes = Utf8::Encode(name);
    bytes.resize(Utf8::BoundaryAtOrBefore(bytes, length));
    return ExtensionMethod::Padding<std::uint8_t>(bytes, length, 0);
}

}  // namespace Dravin::Profile::Templates::Codec
