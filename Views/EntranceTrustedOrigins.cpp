/*
 * Reduces an address to its origin and compares that, as plain text, with origins fixed at
 * construction. MayShow takes a whole address and sends it through OriginOf before asking Accepts,
 * while Accepts does no parsing and expects the normal form already. An address that OriginOf
 * cannot reduce yields no origin and is turned down.
 */
#include "Views/EntranceTrustedOrigins.h"

#include "Core/Architecture/Basic/AsciiText.h"

#include <algorithm>

namespace Dravin::Views {

namespace {

bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

EntranceTrustedOrigins::EntranceTrustedOrigins(std::string_view virtualHostName, std::string_view remoteWebUiAddress)
    : local_("http://" + Architecture::Basic::AsciiText::ToLower(virtualHostName)) {
    // An address without a usable origin, or with a plain http one, leaves remote_ unset, and
    // developer mode then adds nothing.
    if (auto origin = OriginOf(remoteWebUiAddress); origin && origin->starts_with("https://")) remote_ = *origin;
}

bool EntranceTrustedOrigins::Accepts(std::string_view origin, bool developerMode) const {
    if (origin == local_) return true;
    return developerMode && remote_ && origin == *remote_;
}

bool EntranceTrustedOrigins::MayShow(std::string_view uri, bool developerMode) const {
    const auto origin = OriginOf(uri);
    return origin && Accepts(*origin, developerMode);
}

std::optional<std::string> EntranceTrustedOrigins::OriginOf(std::string_view uri) {
    const auto schemeEnd = uri.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    const std::string scheme = Architecture::Basic::AsciiText::ToLower(uri.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") return std::nullopt;

    const std::string_view rest = uri.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/?#\\");
    if (authorityEnd != std::string_view::npos && rest[authorityEnd] == '\\') return std::nullopt;
    const std::string_view authority = rest.substr(0, authorityEnd);
    const bool unusual = std::any_of(authority.begin(), authority.end(), [](char c) {
        // The cast keeps bytes above 0x7f from going negative where char is signed; they would
        // otherwise pass for control characters.
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '@';
    });
    if (authority.empty() || unusual) return std::nullopt;

    std::string_view host = authority;
    std::string_view port;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon marks a port only after the last bracket, so colons inside a bracketed host stay
    // there: [a:b]:8080 gives host [a:b] and port 8080.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!port.empty() && !isDigits(port)) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    const std::string_view defaultPort = scheme == "http" ? "80" : "443";
    std::string origin = scheme + "://" + Architecture::Basic::AsciiText::ToLower(host);
    // Port 80 is dropped for http but kept for https, whose default is 443. A colon with nothing
    // after it counts as no port.
    if (!port.empty() && port != defaultPort) origin += ":" + std::string(port);
    return origin;
}

}  // namespace Dravin::Views
