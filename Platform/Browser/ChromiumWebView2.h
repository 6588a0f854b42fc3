#pragma once

#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Browser/CoreWebView2Environment.h"
#include "Platform/Browser/WebView2.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Dravin::Platform::Browser {

class ChromiumCoreWebView2;

// The browser control on Chromium. Its core serves the DevTools pipe on the UI
// dispatcher's thread.
class ChromiumWebView2 final : public WebView2, public std::enable_shared_from_this<ChromiumWebView2> {
public:
    // Without an environment the control creates the default one when it initialises.
    static std::shared_ptr<ChromiumWebView2> Create(std::shared_ptr<AppModel::CoreDispatcher> dispatcher,
                                                    std::shared_ptr<CoreWebView2Environment> environment = nullptr);

    Architecture::Async::Task<> EnsureCoreWebView2Async() override;
    std::shared_ptr<Browser::CoreWebView2> CoreWebView2() const override;
    void Source(const std::string& uri) override;
    std::string Source() const override;

    Architecture::Async::Task<> CloseAsync() override;

private:
    ChromiumWebView2(std::shared_ptr<AppModel::CoreDispatcher> dispatcher,
                     std::shared_ptr<CoreWebView2Environment> environment)
        : dispatcher_(std::move(dispatcher)), environment_(std::move(environment)) {}

    Architecture::Async::Task<> initializeAsync();

    std::shared_ptr<AppModel::CoreDispatcher> dispatcher_;
    std::shared_ptr<CoreWebView2Environment> environment_;

    Architecture::Async::TaskCompletionSource<> ready_;

    mutable std::mutex mutex_;  // guards what follows
    Architecture::Async::Task<> initialization_;
    std::shared_ptr<ChromiumCoreWebView2> core_;
    std::optional<std::string> pendingSource_;
};

}  // namespace Dravin::Platform::Browser
