/*
 * Checks names and values before storing them, so that PostAsync() can join each pair into one
 * header line as it stands.
 */
#include "Core/Architecture/Http/HttpRequestHeaders.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <algorithm>

namespace Dravin::Architecture::Http {

namespace {

// The characters of an HTTP token (RFC 9110, 5.6.2).
bool isHeaderNameCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

void HttpRequestHeaders::Add(std::string_view name, std::string_view value) {
    if (name.empty() || !std::ranges::all_of(name, isHeaderNameCharacter)) {
        throw Basic::FormatException("The HTTP header name '" + std::string(name) + "' is not a token");
    }
    // The explicit length 3 keeps the NUL in the search set; without it the text would end before
    // the NUL.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw Basic::FormatException("The value of the HTTP header " + std::string(name) +
                                     " holds a line break or NUL");
    }
    // A repeated name is kept as a further entry, not merged or replaced.
    headers_.emplace_back(name, value);
}

}  // namespace Dravin::Architecture::Http
