#pragma once

#include "Platform/Storage/IFilePickerBackend.h"

#include <string>
#include <vector>

namespace Dravin::Platform::Storage {

// The file dialog of "zenity" (found on PATH), started with an argument vector, never a
// shell; what it writes on its standard output is the chosen path. Without a display
// (neither DISPLAY nor WAYLAND_DISPLAY set), or when zenity cannot start, fails or the
// user cancels, nothing is chosen and one Information line says why.
class ZenityFilePicker final : public IFilePickerBackend {
public:
    explicit ZenityFilePicker(std::string program = "zenity") : program_(std::move(program)) {}

    Architecture::Async::Task<std::optional<std::filesystem::path>> PickSingleFileAsync(
        const std::vector<std::string>& fileTypes) override;

    // What zenity is given after its own name to offer files of `fileTypes` (".ufw").
    static std::vector<std::string> Arguments(const std::vector<std::string>& fileTypes);

private:
    std::string program_;
};

}  // namespace Dravin::Platform::Storage
