/*
 * Keeps the process's single set of hooks in a shared pointer to const, guarded by a mutex. A set
 * is completed with the real calls before it is published and is then replaced whole, so a caller
 * still holding the old pointer keeps a consistent set. Install and Current share the same filling
 * step, which lets callers invoke the function members without testing them for emptiness.
 */
#include "Core/WebView2Helper/InstalledHooks.h"

#include "Platform/Storage/ApplicationData.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace Dravin {

namespace {

std::mutex hooksMutex;
std::shared_ptr<const WebView2Helper::Hooks> installedHooks;

// Only the six function members get a default. The download address and digest stay as given, so
// an absent one is still absent for whoever reads it.
std::shared_ptr<const WebView2Helper::Hooks> withDefaults(WebView2Helper::Hooks hooks) {
    using Platform::Browser::CoreWebView2Environment;
    if (!hooks.GetAvailableBrowserVersionString) {
        hooks.GetAvailableBrowserVersionString = [] {
            return CoreWebView2Environment::GetAvailableBrowserVersionString();
        };
    }
    if (!hooks.CreateEnvironmentAsync) {
        hooks.CreateEnvironmentAsync = [](const std::filesystem::path& folder) {
            return CoreWebView2Environment::CreateAsync(folder);
        };
    }
    if (!hooks.GetEnvironmentVariable) {
        hooks.GetEnvironmentVariable = [](const std::string& name) -> std::optional<std::string> {
            // A variable that is set but empty gives an empty string, not an absent value, so
            // callers test for both.
            const char* value = std::getenv(name.c_str());
            return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        };
    }
    if (!hooks.SetEnvironmentVariable) {
        hooks.SetEnvironmentVariable = [](const std::string& name, const std::string& value) {
            if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
                throw std::system_error(errno, std::generic_category(), "cannot set " + name);
            }
        };
    }
    if (!hooks.LocalFolder) {
        hooks.LocalFolder = [] { return Platform::Storage::ApplicationData::Current().LocalFolder(); };
    }
    if (!hooks.LocalSettings) {
        hooks.LocalSettings = [] { return Platform::Storage::ApplicationData::Current().LocalSettings(); };
    }
    return std::make_shared<const WebView2Helper::Hooks>(std::move(hooks));
}

}  // namespace

void InstalledHooks::Install(WebView2Helper::Hooks hooks) {
    // Filled before the lock is taken, so the mutex covers just the pointer swap.
    auto installed = withDefaults(std::move(hooks));
    std::lock_guard lock(hooksMutex);
    installedHooks = std::move(installed);
}

std::shared_ptr<const WebView2Helper::Hooks> InstalledHooks::Current() {
    std::lock_guard lock(hooksMutex);
    if (!installedHooks) installedHooks = withDefaults({});
    return installedHooks;
}

}  // namespace Dravin
