#include "Platform/Storage/Clipboard.h"

#include "Platform/Storage/ClipboardException.h"

#include <mutex>

namespace Dravin::Platform::Storage {

namespace {

// Stands in while no browser runs: the clipboard is reached only through it.
class UnavailableClipboard final : public IClipboard {
public:
    Architecture::Async::Task<> SetContent(DataPackage) override {
        // The error travels inside the returned task, so the call itself does not throw it.
        return Architecture::Async::Task<>::FromException(unavailable());
    }
    Architecture::Async::Task<std::shared_ptr<DataPackageView>> GetContent() override {
        return Architecture::Async::Task<std::shared_ptr<DataPackageView>>::FromException(unavailable());
    }

private:
    static std::exception_ptr unavailable() {
        return std::make_exception_ptr(ClipboardException(
            ClipboardException::E_FAIL, "The clipboard cannot be reached: the browser window is not open"));
    }
};

std::mutex clipboardMutex;
std::shared_ptr<IClipboard> installedClipboard;
std::weak_ptr<IClipboard> systemClipboard;

}  // namespace

std::shared_ptr<IClipboard> Clipboard::Current() {
    std::lock_guard lock(clipboardMutex);
    if (installedClipboard) return installedClipboard;
    // lock gives a strong reference, which keeps the clipboard alive for the caller even if its
    // owner lets go meanwhile.
    if (auto live = systemClipboard.lock()) return live;
    return std::make_shared<UnavailableClipboard>();
}

void Clipboard::SetCurrent(std::shared_ptr<IClipboard> clipboard) {
    std::lock_guard lock(clipboardMutex);
    // The system clipboard's pointer is left alone, so installing null uncovers it again.
    installedClipboard = std::move(clipboard);
}

void Clipboard::ProvideSystemClipboard(std::weak_ptr<IClipboard> clipboard) {
    std::lock_guard lock(clipboardMutex);
    systemClipboard = std::move(clipboard);
}

}  // namespace Dravin::Platform::Storage
