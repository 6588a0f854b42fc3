#include "Platform/Accessory/D4XDeviceBus.h"

#include <algorithm>

namespace Dravin::Platform::Accessory {

D4XDeviceBus& D4XDeviceBus::Instance() {
    // Never destroyed: backend threads that outlive main may still report to it.
    static auto* bus = new D4XDeviceBus();
    return *bus;
}

void D4XDeviceBus::SetBackend(std::shared_ptr<IAccessoryBackend> backend) {
    backend_.Set(std::move(backend));
    std::lock_guard lock(mutex_);
    connected_.clear();
}

void D4XDeviceBus::ReportArrival(std::shared_ptr<D4XDevice> device) {
    backend_.Post([this, device = std::move(device)] {
        {
            std::lock_guard lock(mutex_);
            connected_.push_back(device);
        }
        Added.Raise(device);
    });
}

void D4XDeviceBus::ReportRemoval(std::shared_ptr<D4XDevice> device) {
    backend_.Post([this, device = std::move(device)] {
        {
            std::lock_guard lock(mutex_);
            const auto found = std::find(connected_.begin(), connected_.end(), device);
            if (found == connected_.end()) return;
            connected_.erase(found);
        }
        Removed.Raise(device);
    });
}

std::vector<std::shared_ptr<D4XDevice>> D4XDeviceBus::Connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

void D4XDeviceBus::Post(std::function<void()> job) {
    if (const auto backend = backend_.Get()) {
        backend->Post(std::move(job));
    } else {
        job();
    }
}

void D4XDeviceBus::ReportArrivalHandlerAttached() {
    if (const auto backend = backend_.Get()) backend->ArrivalHandlerAttached();
}

}  // namespace Dravin::Platform::Accessory
