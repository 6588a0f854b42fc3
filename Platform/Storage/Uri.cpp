/*
 * Checks the text of an absolute URI and takes out its scheme and host. The constructor trims,
 * refuses blanks and control characters, checks the scheme, then fills the fields; each failure
 * leaves through invalid() as a FormatException.
 */
#include "Platform/Storage/Uri.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"

namespace Dravin::Platform::Storage {

using Architecture::Basic::FormatException;

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeChar(char c) { return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

[[noreturn]] void invalid(std::string_view text, std::string_view why) {
    throw FormatException("Invalid URI: \"" + std::string(text) + "\" " + std::string(why));
}

// The host of "//[userinfo@]host[:port]..." after the scheme's colon.
std::string authorityHost(std::string_view rest) {
    if (!rest.starts_with("//")) return {};
    rest.remove_prefix(2);
    // The authority is cut off first, so an '@' or ':' in the path cannot count: "//h/x@y" gives
    // "h".
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' ends the user part: "a@b@h" gives "h".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        // The brackets stay: "[::1]:80" gives "[::1]". Without a closing one the host is empty.
        return close == std::string_view::npos ? std::string() : std::string(authority.substr(0, close + 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

}  // namespace

Uri::Uri(std::string_view text) {
    const std::string_view trimmed = trim(text);
    for (const char c : trimmed) {
        // Unsigned, so bytes from 0x80 up (UTF-8) pass instead of comparing as negative.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) invalid(trimmed, "holds a blank or control character");
    }
    const auto colon = trimmed.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(trimmed.front())) {
        invalid(trimmed, "is not an absolute URI");
    }
    for (const char c : trimmed.substr(0, colon)) {
        if (!isSchemeChar(c)) invalid(trimmed, "is not an absolute URI");
    }
    text_ = std::string(trimmed);
    scheme_ = Architecture::Basic::AsciiText::ToLower(trimmed.substr(0, colon));
    host_ = authorityHost(trimmed.substr(colon + 1));
    if (IsWebLink() && host_.empty()) invalid(trimmed, "has no host");
}

}  // namespace Dravin::Platform::Storage
