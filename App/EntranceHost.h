#pragma once

#include "App/Page.h"
#include "App/PageType.h"
#include "App/Window.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Views/Entrance.h"

#include <memory>
#include <string_view>

namespace Dravin::App {

// The frame's host page: Entrance, whose browser window's focus becomes the activation
// of the application's window.
class EntranceHost final : public Page {
public:
    static constexpr std::string_view FullName = "Dravin::Views::Entrance";

    // Pages built on the UI thread of `dispatcher`.
    static PageType Type(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, std::weak_ptr<Window> window);

    // The host page ignores its navigation parameter.
    void OnNavigatedTo(const std::any&) override {}

    const std::shared_ptr<Views::Entrance>& Entrance() const { return page_; }

private:
    explicit EntranceHost(std::shared_ptr<Views::Entrance> page) : page_(std::move(page)) {}

    static void forwardActivation(const Platform::Browser::WebView2& control, const std::weak_ptr<Window>& window);

    std::shared_ptr<Views::Entrance> page_;
};

}  // namespace Dravin::App
