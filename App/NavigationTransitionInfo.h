#pragma once

namespace Dravin::App {

// How a navigation is animated. Pages are not drawn here, so a frame takes it and shows none.
enum class NavigationTransitionInfo { Default, DrillIn };

}  // namespace Dravin::App
