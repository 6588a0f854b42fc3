#pragma once

#include "Platform/Storage/IFilePickerBackend.h"
#include "Platform/Storage/StorageFile.h"

#include <memory>
#include <string>
#include <vector>

namespace Dravin::Platform::Storage {

// Lets the user choose one file of the types in FileTypeFilter. Used on the UI thread;
// the dialog never holds it.
class FileOpenPicker {
public:
    // The extensions offered, each with its dot (".ufw"); at least one is needed.
    std::vector<std::string>& FileTypeFilter() { return fileTypes_; }
    const std::vector<std::string>& FileTypeFilter() const { return fileTypes_; }

    // The chosen file, or null when none was chosen. A choice that is not an existing
    // regular file of one of the filter's types (the extension compared without regard
    // to case) counts as none, with a log line. Fails with std::invalid_argument when the
    // filter is empty or holds something other than a dot and letters, digits, '_' or '-'.
    Architecture::Async::Task<std::shared_ptr<StorageFile>> PickSingleFileAsync() const;

    // The process-wide backend: zenity, or the one a test installs.
    static std::shared_ptr<IFilePickerBackend> Backend();
    // Replaces the process-wide backend; null restores zenity.
    static void SetBackend(std::shared_ptr<IFilePickerBackend> backend);

private:
    std::vector<std::string> fileTypes_;
};

}  // namespace Dravin::Platform::Storage
