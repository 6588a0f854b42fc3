#pragma once

#include "Platform/Storage/ILauncher.h"

#include <memory>

namespace Dravin::Platform::Storage {

// The process-wide launcher: xdg-open, or the one a test installs.
class Launcher {
public:
    static Architecture::Async::Task<bool> LaunchUriAsync(const Uri& uri) { return Current()->LaunchUriAsync(uri); }
    static Architecture::Async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder) {
        return Current()->LaunchFolderAsync(folder);
    }

    static std::shared_ptr<ILauncher> Current();
    // Replaces the process-wide launcher; null restores xdg-open.
    static void SetCurrent(std::shared_ptr<ILauncher> launcher);
};

}  // namespace Dravin::Platform::Storage
