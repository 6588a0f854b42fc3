#pragma once

#include "App/Page.h"

#include <functional>
#include <memory>
#include <string>

namespace Dravin::App {

// A kind of page a frame can navigate to.
struct PageType {
    // "Dravin::Views::Entrance".
    std::string FullName;
    // Makes a page; may fail.
    std::function<std::shared_ptr<Page>()> Create;
};

}  // namespace Dravin::App
