/*
 * Reads an address with libcurl's URL parser, keeps its scheme and host, and judges from the host
 * text alone whether it means this machine. HttpClient::PostAsync() uses that answer to decide
 * whether a request bypasses proxies. No name is looked up, so a name other than "localhost" is
 * not loopback, whatever it resolves to.
 */
#include "Core/Architecture/Http/HttpAddress.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Http/Curl.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>
#include <string_view>
#include <utility>

namespace Dravin::Architecture::Http {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(Curl::UrlCleanup)>;

std::string urlPart(const Curl& library, CURLU* url, CURLUPart which, std::string_view what) {
    char* text = nullptr;
    if (const CURLUcode code = library.UrlGet(url, which, &text, 0); code != CURLUE_OK) {
        throw Basic::ArgumentException("The address has no " + std::string(what) + ": " + library.UrlStrerror(code));
    }
    // The text belongs to libcurl, so it is copied and then given back through libcurl's own Free.
    std::string part(text);
    library.Free(text);
    return part;
}

}  // namespace

HttpAddress HttpAddress::Parse(const std::string& address) {
    const auto& library = Curl::Library();
    const UrlHandle url(library.Url(), library.UrlCleanup);
    if (!url) throw Basic::ArgumentException("The address cannot be read: out of memory");
    // With no flags set, libcurl refuses an address without a scheme instead of guessing one.
    if (const CURLUcode code = library.UrlSet(url.get(), CURLUPART_URL, address.c_str(), 0); code != CURLUE_OK) {
        throw Basic::ArgumentException(std::string("The address cannot be read: ") + library.UrlStrerror(code));
    }
    std::string scheme = Basic::AsciiText::ToLower(urlPart(library, url.get(), CURLUPART_SCHEME, "scheme"));
    if (scheme != "http" && scheme != "https") {
        throw Basic::ArgumentException("The address is neither http nor https but " + scheme);
    }
    return HttpAddress(std::move(scheme), urlPart(library, url.get(), CURLUPART_HOST, "host"));
}

bool HttpAddress::IsLoopback() const {
    if (Basic::AsciiText::EqualsIgnoringCase(host_, "localhost")) return true;
    if (host_.size() > 2 && host_.front() == '[' && host_.back() == ']') {
        in6_addr v6{};
        // inet_pton() takes no brackets: "[::1]" becomes "::1".
        const std::string inner = host_.substr(1, host_.size() - 2);
        return ::inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    in_addr v4{};
    return ::inet_pton(AF_INET, host_.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

}  // namespace Dravin::Architecture::Http
