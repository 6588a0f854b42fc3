#pragma once

#include "Core/WebView2Helper/DownloadProgress.h"
#include "Core/WebView2Helper/WebView2Helper.h"

#include <optional>
#include <string>

namespace Dravin {

// Downloads (when not already done), checks and unpacks the fixed-version runtime into
// the local data folder. Blocks for as long as that takes.
class FixedRuntimeInstaller {
public:
    struct Source {
        std::string Address;
        std::string Sha256;
    };
    // The address and digest from the hooks, else from the system configuration.
    static Source SourceOf(const WebView2Helper::Hooks& hooks);
    // Whether a download can happen at all: an address and a well-formed digest.
    static bool IsConfigured(const Source& source);

    // The runtime's folder, or absent on failure, which is logged and reported. The
    // archive and the folder get their names only once complete; a checked archive is
    // kept for the next attempt.
    static std::optional<std::string> Install(const WebView2Helper::Hooks& hooks, const Source& source,
                                              const DownloadProgressReceiver& progress);
};

}  // namespace Dravin
