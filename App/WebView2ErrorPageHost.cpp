/*
 * Makes the frame's page for a missing browser runtime and decides, at navigation, whether a
 * terminal can show it. Type fills in the defaults and captures the settings in a factory, which
 * builds a new error page and its host on each call. OnNavigatedTo then either starts the terminal
 * view or reports the failure and ends the program.
 */
#include "App/WebView2ErrorPageHost.h"

#include "Core/Architecture/Logger/Log.h"

#include <iostream>

namespace Dravin::App {

using Architecture::Logger::Log;

PageType WebView2ErrorPageHost::Type(Settings settings) {
    // Kept as a function, so the terminal is looked for when the page is shown and not when its
    // type is made.
    if (!settings.HasTerminal) settings.HasTerminal = &Views::WebView2ErrorPageTerminal::IsAvailable;
    if (settings.Output == nullptr) settings.Output = &std::cout;
    if (settings.Errors == nullptr) settings.Errors = &std::cerr;
    return PageType{std::string(FullName), [settings] {
                        Views::WebView2ErrorPage::Dependencies dependencies;
                        dependencies.Dispatcher = settings.Dispatcher;
                        dependencies.NavigateToHostPage = settings.NavigateToHostPage;
                        auto page = Views::WebView2ErrorPage::Create(std::move(dependencies));
                        return std::shared_ptr<Page>(new WebView2ErrorPageHost(settings, std::move(page)));
                    }};
}

void WebView2ErrorPageHost::OnNavigatedTo(const std::any& parameter) {
    // First, because the failure text below is read from the page after it has taken the
    // parameter.
    page_->OnNavigatedTo(parameter);
    if (!settings_.HasTerminal()) {
        const std::string failure = page_->FailureMessage().value_or(page_->ErrorText().Text);
        Log::Error("No browser runtime works and there is no terminal to show the runtime error page on; the "
                   "application ends: {0}",
                   failure);
        *settings_.Errors << "dravin: " << failure << "\n"
                          << "dravin: no browser runtime works, and without a terminal the runtime error page cannot "
                             "be shown; install Chromium or start the program from a terminal to download a runtime.\n"
                          << std::flush;
        settings_.EndProgram("no terminal to show the runtime error page on", NoTerminalStatus);
        // EndProgram is a supplied function and may return; without this line the terminal view
        // would start all the same.
        return;
    }
    Views::WebView2ErrorPageTerminal::Settings terminal;
    terminal.InputFd = settings_.InputFd;
    terminal.Output = settings_.Output;
    terminal.Terminal = true;
    // Copies EndProgram and not this, so the callback does not depend on the host still existing.
    terminal.InputClosed = [end = settings_.EndProgram] {
        Log::Error("The terminal of the runtime error page has closed; the application ends");
        end("the terminal of the runtime error page closed", NoTerminalStatus);
    };
    terminal_ = Views::WebView2ErrorPageTerminal::Start(page_, settings_.Dispatcher, std::move(terminal));
}

}  // namespace Dravin::App
