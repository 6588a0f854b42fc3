/*
 * Makes the page type whose factory builds the entrance page and links its browser window's
 * activation to the application's window. The link is made at once if the browser core exists,
 * otherwise when the control reports that it is initialized.
 */
#include "App/EntranceHost.h"

namespace Dravin::App {

PageType EntranceHost::Type(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
                            std::weak_ptr<Window> window) {
    return PageType{std::string(FullName), [dispatcher = std::move(dispatcher), window = std::move(window)] {
                        auto page = Views::Entrance::Create(dispatcher);
                        const auto control = page->WebView();
                        if (control->CoreWebView2()) {
                            forwardActivation(*control, window);
                        } else {
                            std::weak_ptr<Platform::Browser::WebView2> weakControl = control;
                            // The control stores this handler, so a shared pointer to it would
                            // keep the control alive through itself.
                            control->CoreWebView2Initialized.Add([weakControl, window] {
                                if (auto ready = weakControl.lock()) forwardActivation(*ready, window);
                            });
                        }
                        return std::shared_ptr<Page>(new EntranceHost(std::move(page)));
                    }};
}

void EntranceHost::forwardActivation(const Platform::Browser::WebView2& control, const std::weak_ptr<Window>& window) {
    control.CoreWebView2()->Window().Activated.Add([window](Platform::Browser::WindowActivationState state) {
        // Held weakly because the window owns the frame, and through it this page and its browser.
        if (auto shown = window.lock()) shown->RaiseActivated(state);
    });
}

}  // namespace Dravin::App
