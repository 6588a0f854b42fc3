#pragma once

#include "Platform/Storage/IClipboard.h"

#include <memory>

namespace Dravin::Platform::Storage {

// The process-wide clipboard: the system's, as the running browser reaches it, or the
// one a test installs.
class Clipboard {
public:
    static Architecture::Async::Task<> SetContent(DataPackage content) {
        return Current()->SetContent(std::move(content));
    }
    static Architecture::Async::Task<std::shared_ptr<DataPackageView>> GetContent() { return Current()->GetContent(); }

    // The installed clipboard, else the system's; while neither is there, one whose every
    // access fails with ClipboardException.
    static std::shared_ptr<IClipboard> Current();
    // Replaces the process-wide clipboard; null goes back to the system's.
    static void SetCurrent(std::shared_ptr<IClipboard> clipboard);
    // Where the system clipboard is reached from while it lives (the browser's); held
    // weakly, so it goes with its owner.
    static void ProvideSystemClipboard(std::weak_ptr<IClipboard> clipboard);
};

}  // namespace Dravin::Platform::Storage
