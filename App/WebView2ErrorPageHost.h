#pragma once

#include "App/Page.h"
#include "App/PageType.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Views/WebView2ErrorPage.h"
#include "Views/WebView2ErrorPageTerminal.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

namespace Dravin::App {

// The frame's runtime error page, shown on the terminal: no browser works, so it cannot
// be a web page. Without a terminal the program ends with a message instead.
class WebView2ErrorPageHost final : public Page {
public:
    static constexpr std::string_view FullName = "Dravin::Views::WebView2ErrorPage";
    // The program's end status when no terminal can show the page, or the terminal closes.
    static constexpr int NoTerminalStatus = 3;

    struct Settings {
        std::shared_ptr<Platform::AppModel::CoreDispatcher> Dispatcher;
        std::function<void()> NavigateToHostPage;
        // Ends the program at once, saying why, with a status.
        std::function<void(std::string_view reason, int status)> EndProgram;
        // Empty members: standard input and output, when both are terminals.
        std::function<bool()> HasTerminal;
        int InputFd = 0;
        std::ostream* Output = nullptr;
        std::ostream* Errors = nullptr;
    };

    static PageType Type(Settings settings);

    void OnNavigatedTo(const std::any& parameter) override;

    const std::shared_ptr<Views::WebView2ErrorPage>& ErrorPage() const { return page_; }

private:
    WebView2ErrorPageHost(Settings settings, std::shared_ptr<Views::WebView2ErrorPage> page)
        : settings_(std::move(settings)), page_(std::move(page)) {}

    Settings settings_;
    std::shared_ptr<Views::WebView2ErrorPage> page_;
    std::shared_ptr<Views::WebView2ErrorPageTerminal> terminal_;
};

}  // namespace Dravin::App
