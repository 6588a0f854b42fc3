#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Http {

// The headers a client sends with each request, in the order they were added.
class HttpRequestHeaders {
public:
    using Header = std::pair<std::string, std::string>;

    // Throws FormatException for a name that is not an HTTP token, or a value holding a
    // line break or NUL (which would smuggle in headers of its own). The text names the
    // header, never its value: values may be credentials.
    void Add(std::string_view name, std::string_view value);
    void Clear() noexcept { headers_.clear(); }

    const std::vector<Header>& Items() const noexcept { return headers_; }

private:
    std::vector<Header> headers_;
};

}  // namespace Dravin::Architecture::Http
