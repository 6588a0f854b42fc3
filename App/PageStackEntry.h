#pragma once

#include "App/PageType.h"

#include <any>

namespace Dravin::App {

// A page a frame has shown, as it can be made again.
struct PageStackEntry {
    PageType SourcePageType;
    std::any Parameter;
};

}  // namespace Dravin::App
