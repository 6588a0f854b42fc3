#pragma once

#include "Core/Architecture/Async/Task.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Dravin::Platform::Storage {

// Shows the user a dialog to choose one file to open.
class IFilePickerBackend {
public:
    virtual ~IFilePickerBackend() = default;

    // The path the user chose, offering files of the given types (".ufw"); nothing when
    // no file was chosen, for whatever reason (the backend logs it). Called on the UI
    // thread, which it must never hold while the dialog is open.
    virtual Architecture::Async::Task<std::optional<std::filesystem::path>> PickSingleFileAsync(
        const std::vector<std::string>& fileTypes) = 0;
};

}  // namespace Dravin::Platform::Storage
