#pragma once

#include "Core/WebView2Helper/WebView2Helper.h"

#include <memory>

namespace Dravin {

// The helper's hooks for the whole process, each empty member filled with the real
// platform or system call.
class InstalledHooks {
public:
    static void Install(WebView2Helper::Hooks hooks);
    // The installed hooks, or the real ones when none were installed.
    static std::shared_ptr<const WebView2Helper::Hooks> Current();
};

}  // namespace Dravin
