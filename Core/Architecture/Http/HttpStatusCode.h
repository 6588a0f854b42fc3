#pragma once

#include <string>

namespace Dravin::Architecture::Http {

// The names of HTTP status codes as the platform's status enumeration spells them, which
// is how failure texts show a status ("NotFound" for 404, "Conflict" for 409).
class HttpStatusCode {
public:
    // The status's name, or its number as text when it has none. Where the enumeration
    // has two names for one code, the current one ("Found" for 302, not "Redirect").
    static std::string Name(int status);

    static constexpr bool IsSuccess(int status) noexcept { return status >= 200 && status <= 299; }
};

}  // namespace Dravin::Architecture::Http
