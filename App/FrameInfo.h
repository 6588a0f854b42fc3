#pragma once

#include "App/Frame.h"
#include "App/Page.h"

#include <memory>
#include <utility>

namespace Dravin::App {

// A frame the router navigates, with the page that holds it.
struct FrameInfo {
    FrameInfo(std::shared_ptr<Dravin::App::Page> page, std::shared_ptr<Dravin::App::Frame> frame)
        : Page(std::move(page)), Frame(std::move(frame)) {}

    std::shared_ptr<Dravin::App::Page> Page;
    std::shared_ptr<Dravin::App::Frame> Frame;
};

}  // namespace Dravin::App
