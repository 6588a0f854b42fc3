#pragma once

#include <string>
#include <string_view>

namespace Dravin::Platform::Browser {

// The script that every document of the page runs before its own scripts: it takes the
// DevTools bindings off the global object and offers window.chrome.webview.postMessage
// in their place. The top document also reports the window's focus.
class PageShim {
public:
    static constexpr std::string_view PostBinding = "__dravinHostPost";
    static constexpr std::string_view FocusBinding = "__dravinHostFocus";

    static std::string Script();
};

}  // namespace Dravin::Platform::Browser
