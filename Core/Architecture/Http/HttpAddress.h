#pragma once

#include <string>
#include <utility>

namespace Dravin::Architecture::Http {

// An absolute http or https address as libcurl reads it, so what is judged here is where
// a request to it goes.
class HttpAddress {
public:
    // Throws ArgumentException, saying why, for an address that libcurl cannot read or
    // whose scheme is neither http nor https.
    static HttpAddress Parse(const std::string& address);

    // "http" or "https".
    const std::string& Scheme() const noexcept { return scheme_; }
    // As libcurl gives it: a name, a dotted IPv4 address or an IPv6 one in brackets.
    const std::string& Host() const noexcept { return host_; }

    bool IsHttps() const noexcept { return scheme_ == "https"; }
    // "localhost", 127.0.0.0/8 or ::1: a request to it stays on this machine.
    bool IsLoopback() const;

private:
    HttpAddress(std::string scheme, std::string host) : scheme_(std::move(scheme)), host_(std::move(host)) {}

    std::string scheme_;
    std::string host_;
};

}  // namespace Dravin::Architecture::Http
