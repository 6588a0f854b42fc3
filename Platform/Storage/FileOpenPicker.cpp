/*
 * Checks the filter, asks the process-wide backend for a path and turns the answer into a
 * StorageFile or null. A bad filter, or an exception thrown while the backend starts, comes back
 * as a failed task, not as a throw. The answer is checked in a completion callback that works on
 * copies, so the picker need not outlive the dialog. The installed backend is shared state, read
 * and replaced under one mutex.
 */
#include "Platform/Storage/FileOpenPicker.h"

#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Platform/Storage/ZenityFilePicker.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace Dravin::Platform::Storage {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Architecture::Logger::Log;
using Architecture::Logger::UntrustedText;

namespace {

// Guards the pointer behind installedPickerBackend(), which takes no lock itself: callers lock
// first.
std::mutex pickerBackendMutex;

// Allocated once and never deleted, so no destructor runs at exit while another thread may still
// use it.
std::shared_ptr<IFilePickerBackend>& installedPickerBackend() {
    static auto* backend = new std::shared_ptr<IFilePickerBackend>();
    return *backend;
}

// Extensions go into the dialog's filter text, which has its own syntax: only plain ones.
bool pickerPlainFileType(const std::string& type) {
    // ".ufw" passes; "." is too short, "ufw" lacks the dot and ".tar.gz" fails at its second dot.
    return type.size() > 1 && type[0] == '.' && std::all_of(type.begin() + 1, type.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '_' || c == '-';
           });
}

bool pickerSameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The dialog's answer as the picker gives it: only an existing file of an offered type.
std::shared_ptr<StorageFile> pickerAcceptedFile(const std::optional<std::filesystem::path>& picked,
                                                const std::vector<std::string>& fileTypes) {
    if (!picked) return nullptr;
    // Only the last extension counts: "a.tar.gz" gives ".gz". A name without one gives empty text,
    // which matches no type, as checked types have at least two characters.
    const auto extension = picked->extension().string();
    if (std::none_of(fileTypes.begin(), fileTypes.end(),
                     [&](const std::string& type) { return pickerSameIgnoringCase(type, extension); })) {
        Log::Information("File picker: {0} is not of an offered type, nothing picked",
                         UntrustedText::ForLog(picked->string()));
        return nullptr;
    }
    std::error_code error;
    // With the error_code overload a failed lookup reads as "not a regular file" instead of
    // throwing out of the completion callback.
    if (!std::filesystem::is_regular_file(*picked, error)) {
        Log::Information("File picker: {0} is not an existing file, nothing picked",
                         UntrustedText::ForLog(picked->string()));
        return nullptr;
    }
    return std::make_shared<StorageFile>(*picked);
}

}  // namespace

Task<std::shared_ptr<StorageFile>> FileOpenPicker::PickSingleFileAsync() const {
    if (fileTypes_.empty()) {
        return Task<std::shared_ptr<StorageFile>>::FromException(
            std::make_exception_ptr(std::invalid_argument("The file picker has no file types to offer")));
    }
    for (const auto& type : fileTypes_) {
        if (!pickerPlainFileType(type)) {
            return Task<std::shared_ptr<StorageFile>>::FromException(std::make_exception_ptr(
                std::invalid_argument("The file picker cannot offer the file type \"" + type +
                                      "\": a type is a dot followed by letters, digits, '_' or '-'")));
        }
    }
    Task<std::optional<std::filesystem::path>> picking;
    try {
        picking = Backend()->PickSingleFileAsync(fileTypes_);
    } catch (...) {
        return Task<std::shared_ptr<StorageFile>>::FromException(std::current_exception());
    }
    // Checked on the thread that ends the dialog, so the UI thread never touches the disk
    // for it; an awaiting coroutine still comes back on its own context.
    TaskCompletionSource<std::shared_ptr<StorageFile>> picked;
    // The types are copied because the filter stays editable while the dialog is open.
    picking.State()->OnCompleted([picking, picked, fileTypes = fileTypes_] {
        if (picking.IsFaulted()) {
            picking.State()->MarkObserved();
            picked.TrySetException(picking.State()->Failure());
            return;
        }
        picked.TrySetResult(pickerAcceptedFile(picking.Get(), fileTypes));
    });
    return picked.GetTask();
}

std::shared_ptr<IFilePickerBackend> FileOpenPicker::Backend() {
    std::lock_guard lock(pickerBackendMutex);
    // Test and creation share the lock, so two first callers get the same backend.
    if (!installedPickerBackend()) installedPickerBackend() = std::make_shared<ZenityFilePicker>();
    return installedPickerBackend();
}

void FileOpenPicker::SetBackend(std::shared_ptr<IFilePickerBackend> backend) {
    std::lock_guard lock(pickerBackendMutex);
    installedPickerBackend() = std::move(backend);
}

}  // namespace Dravin::Platform::Storage
