#pragma once

#include <functional>

namespace Dravin::Platform::Accessory {

// What provides the accessory component's controllers. It owns the component's event
// thread, on which arrivals, removals and the replay to a new arrival handler run.
class IAccessoryBackend {
public:
    virtual ~IAccessoryBackend() = default;

    // Runs `job` later on the component's event thread, after every job posted before it;
    // never inside the call.
    virtual void Post(std::function<void()> job) = 0;

    // A new arrival handler has heard of the controllers already connected; on the event
    // thread.
    virtual void ArrivalHandlerAttached() {}
};

}  // namespace Dravin::Platform::Accessory
