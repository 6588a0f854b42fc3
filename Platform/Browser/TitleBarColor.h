#pragma once

namespace Dravin::Platform::Browser {

// The colour slots of the application window's title bar.
enum class TitleBarColor {
    ForegroundColor,
    BackgroundColor,
    InactiveForegroundColor,
    InactiveBackgroundColor,
    ButtonForegroundColor,
    ButtonBackgroundColor,
    ButtonHoverForegroundColor,
    ButtonHoverBackgroundColor,
    ButtonPressedForegroundColor,
    ButtonPressedBackgroundColor,
    ButtonInactiveForegroundColor,
    ButtonInactiveBackgroundColor,
};

}  // namespace Dravin::Platform::Browser
