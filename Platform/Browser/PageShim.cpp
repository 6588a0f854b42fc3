#include "Platform/Browser/PageShim.h"

#include <fmt/format.h>

namespace Dravin::Platform::Browser {

std::string PageShim::Script() {
    // postMessage serialises as the page's own JSON.stringify would; what cannot be
    // serialised (undefined, a function) throws to the caller instead of vanishing.
    // A blur may only mean that a child frame took the focus, so the window's focus is
    // read once the focus has settled.
    return fmt::format(R"js((() => {{
  const post = globalThis["{0}"];
  const focus = globalThis["{1}"];
  delete globalThis["{0}"];
  delete globalThis["{1}"];
  if (typeof post !== "function") return;
  const stringify = JSON.stringify;
  const webview = Object.freeze({{
    postMessage(message) {{
      const text = stringify(message);
      if (typeof text !== "string") throw new TypeError("postMessage: the message cannot be written as JSON");
      post(text);
    }}
  }});
  if (typeof globalThis.chrome !== "object" || globalThis.chrome === null) globalThis.chrome = {{}};
  Object.defineProperty(globalThis.chrome, "webview", {{ value: webview, enumerable: true }});
  if (typeof focus === "function" && window === window.top) {{
    const report = () => focus(document.hasFocus() ? "active" : "inactive");
    window.addEventListener("focus", report);
    window.addEventListener("blur", () => setTimeout(report, 0));
    document.addEventListener("visibilitychange", report);
    report();
  }}
}})();)js",
                       PostBinding, FocusBinding);
}

}  // namespace Dravin::Platform::Browser
