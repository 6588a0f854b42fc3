#pragma once

#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Views/WebView2ErrorPage.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace Dravin::Views {

// Shows the error page on a terminal, since no browser can: its texts and a progress bar
// on the output, its buttons as numbered choices read line by line from the input.
class WebView2ErrorPageTerminal final : public std::enable_shared_from_this<WebView2ErrorPageTerminal> {
public:
    struct Settings {
        int InputFd = 0;
        std::ostream* Output = nullptr;
        // ANSI colours and a progress line redrawn in place.
        bool Terminal = false;
        // Called on the UI thread when the input ends.
        std::function<void()> InputClosed;
    };

    // True when the program has a terminal to show the page on.
    static bool IsAvailable();

    // Draws the page and starts reading choices; lines are handled on the dispatcher's thread.
    static std::shared_ptr<WebView2ErrorPageTerminal> Start(
        std::shared_ptr<WebView2ErrorPage> page, std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
        Settings settings);
    // Stops reading and drawing.
    ~WebView2ErrorPageTerminal();
    WebView2ErrorPageTerminal(const WebView2ErrorPageTerminal&) = delete;
    WebView2ErrorPageTerminal& operator=(const WebView2ErrorPageTerminal&) = delete;

    // What one input line does; UI thread.
    void Choose(const std::string& line);

private:
    WebView2ErrorPageTerminal(std::shared_ptr<WebView2ErrorPage> page,
                              std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, Settings settings);

    void render();
    std::string screen() const;
    std::string progressLine() const;

    const std::shared_ptr<WebView2ErrorPage> page_;
    const std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher_;
    const Settings settings_;
    Architecture::Event::EventToken changed_ = 0;
    std::string drawnScreen_;
    std::string drawnProgress_;
    int wake_[2] = {-1, -1};  // written to end the reader
    std::thread reader_;
};

}  // namespace Dravin::Views
