#include "Core/Architecture/Basic/JsonString.h"

#include "Core/Architecture/Basic/Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace Dravin::Architecture::Basic {

namespace {

// What a byte needs: 0 nothing, 'u' a \u00xx escape, '8' a look at its UTF-8 sequence,
// else the letter that follows the backslash.
constexpr std::array<char, 256> escapes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    table['"'] = '"';
    table['\\'] = '\\';
    for (int c = 0x80; c < 0x100; ++c) table[c] = '8';
    return table;
}();

constexpr char hexDigits[] = "0123456789abcdef";
// The longest piece one step writes: a \u00xx escape.
constexpr std::size_t longestPiece = 6;

}  // namespace

bool JsonString::AppendQuoted(std::string& out, std::string_view text) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto in = bytes.data();
    const auto end = in + bytes.size();
    bool wellFormed = true;
    // Written through a pointer into room made ahead: room for the text and some escapes,
    // more when the escapes need it.
    std::size_t used = out.size();
    out.resize(used + text.size() + text.size() / 4 + 2 * longestPiece);
    char* w = out.data() + used;
    char* safe = out.data() + out.size() - longestPiece - 1;
    *w++ = '"';
    while (in < end) {
        if (w > safe) {
            used = static_cast<std::size_t>(w - out.data());
            out.resize(used + 2 * static_cast<std::size_t>(end - in) + 2 * longestPiece);
            w = out.data() + used;
            safe = out.data() + out.size() - longestPiece - 1;
        }
        const unsigned char c = *in;
        const char escape = escapes[c];
        if (escape == 0) {
            *w++ = static_cast<char>(c);
            ++in;
        } else if (escape == '8') {
            const auto piece = Utf8::PieceAt(bytes, static_cast<std::size_t>(in - bytes.data()));
            if (piece.WellFormed) {
                std::memcpy(w, in, piece.Length);
                w += piece.Length;
            } else {
                std::memcpy(w, Utf8::Replacement.data(), Utf8::Replacement.size());
                w += Utf8::Replacement.size();
                wellFormed = false;
            }
            in += piece.Length;
        } else if (escape == 'u') {
            std::memcpy(w, "\\u00", 4);
            w[4] = hexDigits[c >> 4];
            w[5] = hexDigits[c & 0x0F];
            w += 6;
            ++in;
        } else {
            w[0] = '\\';
            w[1] = escape;
            w += 2;
            ++in;
        }
    }
    *w++ = '"';
    out.resize(static_cast<std::size_t>(w - out.data()));
    return wellFormed;
}

}  // namespace Dravin::Architecture::Basic
