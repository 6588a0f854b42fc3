#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/Storage/DataPackage.h"
#include "Platform/Storage/DataPackageView.h"

#include <memory>

namespace Dravin::Platform::Storage {

// The system clipboard. Called on the UI thread; its answers come asynchronously.
class IClipboard {
public:
    virtual ~IClipboard() = default;

    // Puts the package on the clipboard, replacing what it held; fails with
    // ClipboardException.
    virtual Architecture::Async::Task<> SetContent(DataPackage content) = 0;

    // What the clipboard holds now; null when the clipboard gives no view at all. Fails
    // with ClipboardException.
    virtual Architecture::Async::Task<std::shared_ptr<DataPackageView>> GetContent() = 0;
};

}  // namespace Dravin::Platform::Storage
