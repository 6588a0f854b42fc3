#pragma once

namespace Dravin::Platform::Browser {

// Who may read the files of a virtual host mapping. Allow lets any origin read them
// (cross-origin requests get "Access-Control-Allow-Origin: *"); DenyCors and Deny serve
// them to the virtual host's own documents and to plain subresource loads only, without
// that header.
enum class CoreWebView2HostResourceAccessKind { Deny, Allow, DenyCors };

}  // namespace Dravin::Platform::Browser
