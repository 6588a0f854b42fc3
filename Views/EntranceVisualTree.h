#pragma once

#include "Core/Architecture/Basic/Color.h"
#include "Platform/Browser/FocusState.h"

#include <array>

namespace Dravin::Views {

// The host page's own elements around the browser. The page in the browser fills the
// window, so these are kept as state (what a person would see of them), not drawn.
struct EntranceVisualTree {
    enum class WindowingMode { Auto, FullScreen };
    struct Thickness {
        double Left = 0;
        double Top = 0;
        double Right = 0;
        double Bottom = 0;
        friend bool operator==(const Thickness&, const Thickness&) = default;
    };

    // The two stops of the page background's gradient; they follow the theme.
    std::array<Architecture::Basic::Color, 2> BackgroundGradientStops{Architecture::Basic::Color::FromArgb(0xFF6F6F6F),
                                                                      Architecture::Basic::Color::FromArgb(0xFF595959)};
    // Collapsed once the page has greeted.
    bool SplashVisible = true;
    // Holds the keyboard focus from the browser's start until the first greeting.
    bool FocusPlaceholderVisible = true;
    Platform::Browser::FocusState FocusPlaceholderFocus = Platform::Browser::FocusState::Unfocused;
    // Registered as the window's draggable title bar.
    bool CustomTitleBar = false;
    // Hidden in full screen.
    bool CaptionAreaVisible = true;
    // Its right side keeps clear of the system caption buttons.
    Thickness CaptionPanelMargin;
    // The mode the next launch would open in: the one the window last resized into.
    WindowingMode PreferredLaunchWindowingMode = WindowingMode::Auto;
};

}  // namespace Dravin::Views
