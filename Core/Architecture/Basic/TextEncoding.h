#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Architecture::Basic {

// A text encoding the platform knows by name: ASCII, Latin-1, UTF-8 and UTF-16 in either
// byte order, under the platform's names for them ("us-ascii", "latin1", "utf-8",
// "unicode", "unicodeFFFE", ...), letter case ignored. No byte-order mark is written or
// skipped. Texts in this program are UTF-8; an ill-formed part of one counts as U+FFFD.
class TextEncoding {
public:
    // ArgumentException naming "encoding" for a name the platform does not know.
    static TextEncoding ByName(std::string_view name);

    // A character the encoding cannot hold becomes '?' (ASCII beyond U+007F, Latin-1
    // beyond U+00FF); UTF-16 writes characters beyond U+FFFF as surrogate pairs.
    std::vector<std::uint8_t> GetBytes(std::string_view text) const;

    // Bytes the encoding cannot read become '?' (ASCII) or U+FFFD (UTF-8, UTF-16: an
    // unpaired surrogate, a last odd byte).
    std::string GetString(std::span<const std::uint8_t> bytes) const;

private:
    enum class Form { Ascii, Latin1, Utf8, Utf16LittleEndian, Utf16BigEndian };

    explicit TextEncoding(Form form) : form_(form) {}

    // The last character a one-byte encoding holds.
    static constexpr char32_t highestSingleByte(Form form) { return form == Form::Ascii ? 0x7F : 0xFF; }

    Form form_;
};

}  // namespace Dravin::Architecture::Basic
