#pragma once

#include <functional>

namespace Dravin::Platform::GamingInput {

// What provides the platform's game controllers and HID interfaces. It owns the
// game-input event thread, on which arrivals, removals and watcher events run.
class IGameInputBackend {
public:
    virtual ~IGameInputBackend() = default;

    // Runs `job` later on the event thread, after every job posted before it; never inside
    // the call.
    virtual void Post(std::function<void()> job) = 0;

    // A device watcher is starting; throws when the backend cannot watch its interfaces.
    virtual void StartDeviceWatcher() {}
};

}  // namespace Dravin::Platform::GamingInput
