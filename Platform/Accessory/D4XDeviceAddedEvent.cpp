#include "Platform/Accessory/D4XDeviceAddedEvent.h"

#include "Platform/Accessory/D4XDeviceBus.h"

#include <atomic>

namespace Dravin::Platform::Accessory {

struct D4XDeviceAddedEvent::Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> removed{false};
};

Architecture::Event::EventToken D4XDeviceAddedEvent::Add(Handler handler) {
    auto gate = std::make_shared<Gate>();
    const auto token = handlers_.Add([gate, handler](const std::shared_ptr<D4XDevice>& device) {
        if (gate->open) handler(device);
    });
    {
        std::lock_guard lock(mutex_);
        gates_.emplace_back(token, gate);
    }
    // Arrivals before this job are in the list and not raised to the closed handler;
    // arrivals after it are raised to the open one.
    bus_.Post([this, gate, handler = std::move(handler)] {
        if (gate->removed) return;
        for (const auto& device : bus_.Connected()) handler(device);
        gate->open = !gate->removed;
        if (gate->open) bus_.ReportArrivalHandlerAttached();
    });
    return token;
}

void D4XDeviceAddedEvent::Remove(Architecture::Event::EventToken token) {
    handlers_.Remove(token);
    std::lock_guard lock(mutex_);
    std::erase_if(gates_, [token](const auto& entry) {
        if (entry.first != token) return false;
        entry.second->removed = true;
        return true;
    });
}

}  // namespace Dravin::Platform::Accessory
