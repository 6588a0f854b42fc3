#pragma once

#include "Platform/Browser/CoreWebView2WebErrorStatus.h"

#include <cstdint>

namespace Dravin::Platform::Browser {

// A top-level navigation has loaded its document (or failed to).
struct CoreWebView2NavigationCompletedEventArgs {
    std::uint64_t NavigationId = 0;
    // False when no document arrived or the server answered 400 or more.
    bool IsSuccess = false;
    // 0 when no response arrived.
    int HttpStatusCode = 0;
    CoreWebView2WebErrorStatus WebErrorStatus = CoreWebView2WebErrorStatus::Unknown;
};

}  // namespace Dravin::Platform::Browser
