#pragma once

#include <cstdint>

namespace Dravin::Platform::Browser {

// Toolbar items of the built-in PDF viewer that are hidden; a set of flags.
enum class CoreWebView2PdfToolbarItems : std::uint32_t {
    None = 0,
    Save = 1,
    Print = 2,
    SaveAs = 4,
    ZoomIn = 8,
    ZoomOut = 16,
    Rotate = 32,
    FitPage = 64,
    PageLayout = 128,
    Bookmarks = 256,
    PageSelector = 512,
    Search = 1024,
    FullScreen = 2048,
    MoreSettings = 4096,
};

}  // namespace Dravin::Platform::Browser
