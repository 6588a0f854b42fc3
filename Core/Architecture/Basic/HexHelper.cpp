#include "Core/Architecture/Basic/HexHelper.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Utf8.h"

namespace Dravin::Architecture::Basic {

namespace {

void requireUtf8(std::string_view encoding) {
    if (!AsciiText::EqualsIgnoringCase(encoding, "UTF-8") && !AsciiText::EqualsIgnoringCase(encoding, "UTF8")) {
        throw ArgumentException("The text encoding \"" + std::string(encoding) + "\" is not known; only UTF-8 is",
                                "encoding");
    }
}

}  // namespace

std::vector<std::uint8_t> HexHelper::StrToByte(std::string_view text, std::string_view encoding) {
    requireUtf8(encoding);
    return Utf8::Encode(text);
}

std::string HexHelper::ByteToStr(std::span<const std::uint8_t> bytes, std::string_view encoding) {
    requireUtf8(encoding);
    return Utf8::Decode(bytes);
}

}  // namespace Dravin::Architecture::Basic
