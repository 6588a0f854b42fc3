#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/Storage/Uri.h"

#include <filesystem>

namespace Dravin::Platform::Storage {

// Opens links and folders with the user's default applications.
class ILauncher {
public:
    virtual ~ILauncher() = default;

    // True when the link was handed to an application.
    virtual Architecture::Async::Task<bool> LaunchUriAsync(const Uri& uri) = 0;
    // True when the folder was opened.
    virtual Architecture::Async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder) = 0;
};

}  // namespace Dravin::Platform::Storage
