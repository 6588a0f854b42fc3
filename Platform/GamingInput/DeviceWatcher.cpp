/*
 * Starts a watcher by handing it to the bus, which needs the watcher to be owned by a shared_ptr.
 */
#include "Platform/GamingInput/DeviceWatcher.h"

#include "Platform/GamingInput/GameInputBus.h"

#include <stdexcept>

namespace Dravin::Platform::GamingInput {

void DeviceWatcher::Start() {
    if (started_.exchange(true)) throw std::logic_error("the device watcher has already been started");
    try {
        GameInputBus::Instance().StartWatcher(shared_from_this());
    } catch (...) {
        // A failed start may be tried again.
        started_ = false;
        throw;
    }
}

}  // namespace Dravin::Platform::GamingInput
