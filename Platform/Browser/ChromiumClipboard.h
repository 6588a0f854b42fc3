#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/Browser/DevToolsClient.h"
#include "Platform/Storage/IClipboard.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace Dravin::Platform::Browser {

// The system clipboard as the browser's page reaches it: on a desktop the display's
// clipboard, in a headless browser one of the browser's own.
//
// Each access grants the page's origin the clipboard, emulates focus unless the session
// always does (the clipboard serves only a focused document), runs the clipboard call in
// an isolated world (which the page's scripts cannot have altered) and takes both grants
// back at once, so the page itself never holds the clipboard. Accesses run one after the
// other: one's grant must not be taken back under another.
class ChromiumClipboard final : public Storage::IClipboard, public std::enable_shared_from_this<ChromiumClipboard> {
public:
    // `focusEmulated`: the session emulates focus throughout (a headless browser), so an
    // access leaves the emulation on.
    ChromiumClipboard(std::shared_ptr<DevToolsClient> client, std::string session, bool focusEmulated);

    Architecture::Async::Task<> SetContent(Storage::DataPackage content) override;
    Architecture::Async::Task<std::shared_ptr<Storage::DataPackageView>> GetContent() override;

private:
    // The expression's value; fails with ClipboardException.
    Architecture::Async::Task<nlohmann::json> evaluate(std::string expression);
    Architecture::Async::Task<nlohmann::json> evaluateGranted(std::string expression);

    std::shared_ptr<DevToolsClient> client_;
    bool focusEmulated_;
    std::string session_;
    std::mutex mutex_;
    Architecture::Async::Task<> last_ = Architecture::Async::Task<>::CompletedTask();  // guarded by mutex_
};

}  // namespace Dravin::Platform::Browser
