#pragma once

#include "Core/Architecture/Http/HttpStatusCode.h"

#include <string>

namespace Dravin::Architecture::Http {

// A reply as received: its status line and its whole body.
struct HttpResponseMessage {
    int StatusCode = 0;
    // As the status line gives it; may be empty.
    std::string ReasonPhrase;
    // The body's bytes.
    std::string Content;

    bool IsSuccessStatusCode() const noexcept { return HttpStatusCode::IsSuccess(StatusCode); }

    // The body as UTF-8 text: a leading byte-order mark is dropped and ill-formed bytes
    // become U+FFFD.
    std::string ReadAsString() const;
};

}  // namespace Dravin::Architecture::Http
