#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/Object.h"

#include <string>

namespace Dravin::Services {

// Calls the page's function "dispatch" (window.vueApp.dispatch) through the host page.
// A service by name, it needs nothing but the event bus, so it lies with the device
// proxies, which dispatch the most; the hub uses it from its floor above.
class DispatchService {
public:
    // Publishes EType::Dispatch with a WebMessage of `action` and `payload` and completes
    // when every subscriber has handled it; fails only when a subscriber fails. Any thread.
    Architecture::Async::Task<> Dispatch(const std::string& action, Architecture::Event::Object payload = {}) const;
};

}  // namespace Dravin::Services
