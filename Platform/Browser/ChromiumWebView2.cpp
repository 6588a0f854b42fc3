/*
 * Starts a browser core once, on first request, and passes addresses to it. Until the core exists,
 * Source only records the address; initializeAsync then publishes the core, navigates to the
 * recorded address and raises CoreWebView2Initialized. Callers of EnsureCoreWebView2Async share
 * one task, and mutex_ guards the state that these paths share.
 */
#include "Platform/Browser/ChromiumWebView2.h"

#include "Platform/Browser/ChromiumCoreWebView2.h"

namespace Dravin::Platform::Browser {

using Architecture::Async::Task;

std::shared_ptr<WebView2> WebView2::Create(std::shared_ptr<AppModel::CoreDispatcher> dispatcher) {
    return ChromiumWebView2::Create(std::move(dispatcher));
}

std::shared_ptr<ChromiumWebView2> ChromiumWebView2::Create(std::shared_ptr<AppModel::CoreDispatcher> dispatcher,
                                                           std::shared_ptr<CoreWebView2Environment> environment) {
    // The constructor is private, so make_shared cannot reach it; shared ownership is required
    // because initializeAsync calls shared_from_this.
    return std::shared_ptr<ChromiumWebView2>(new ChromiumWebView2(std::move(dispatcher), std::move(environment)));
}

Task<> ChromiumWebView2::EnsureCoreWebView2Async() {
    Task<> initialization;
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        // Only the first caller finds no valid task and starts the work; later callers get the
        // same task, even after a failure.
        if (!initialization_.Valid()) {
            initialization_ = ready_.GetTask();
            start = true;
        }
        initialization = initialization_;
    }
    // Started outside the lock: the start runs on until its first wait.
    if (start) {
        auto work = initializeAsync();
        // Captures a copy of ready_, not this, so completion does not depend on the control.
        work.State()->OnCompleted([ready = ready_, work] {
            work.State()->MarkObserved();
            if (work.IsFaulted()) {
                ready.TrySetException(work.State()->Failure());
            } else {
                ready.TrySetResult();
            }
        });
    }
    return initialization;
}

Task<> ChromiumWebView2::initializeAsync() {
    // Keeps the control alive across the waits below.
    auto self = shared_from_this();
    auto environment = environment_;
    if (!environment) environment = co_await CoreWebView2Environment::CreateAsync();
    auto core = co_await ChromiumCoreWebView2::StartAsync(dispatcher_, environment);
    std::optional<std::string> source;
    {
        std::lock_guard lock(mutex_);
        core_ = core;
        // Taken under the lock that publishes core_, so a concurrent Source call either leaves its
        // address here or sees the core.
        source.swap(pendingSource_);
    }
    if (source) core->Navigate(*source);
    CoreWebView2Initialized.Raise();
}

std::shared_ptr<CoreWebView2> ChromiumWebView2::CoreWebView2() const {
    std::lock_guard lock(mutex_);
    return core_;
}

void ChromiumWebView2::Source(const std::string& uri) {
    std::shared_ptr<ChromiumCoreWebView2> core;
    {
        std::lock_guard lock(mutex_);
        core = core_;
        // A later address replaces an earlier one: after "a" then "b", only "b" is opened.
        if (!core) pendingSource_ = uri;
    }
    if (core) core->Navigate(uri);
}

Task<> ChromiumWebView2::CloseAsync() {
    std::shared_ptr<ChromiumCoreWebView2> core;
    {
        std::lock_guard lock(mutex_);
        core = core_;
    }
    return core ? core->CloseAsync() : Task<>::CompletedTask();
}

std::string ChromiumWebView2::Source() const {
    std::lock_guard lock(mutex_);
    if (core_) return core_->Source();
    return pendingSource_.value_or("about:blank");
}

}  // namespace Dravin::Platform::Browser
