/*
 * Both directions look the encoding up by name on each call and leave the conversion to it; the
 * class itself keeps no state.
 */
#include "Core/Architecture/Basic/HexHelper.h"

#include "Core/Architecture/Basic/TextEncoding.h"

namespace Dravin::Architecture::Basic {

std::vector<std::uint8_t> HexHelper::StrToByte(std::string_view text, std::string_view encoding) {
    return TextEncoding::ByName(encoding).GetBytes(text);
}

std::string HexHelper::ByteToStr(std::span<const std::uint8_t> bytes, std::string_view encoding) {
    return TextEncoding::ByName(encoding).GetString(bytes);
}

}  // namespace Dravin::Architecture::Basic
