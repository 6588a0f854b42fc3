#pragma once

namespace Dravin::Platform::Browser {

enum class CoreWebView2ProcessFailedKind {
    // The browser itself ended or its pipe broke.
    BrowserProcessExited,
    // The page's renderer crashed; the page shows an error.
    RenderProcessExited,
};

}  // namespace Dravin::Platform::Browser
