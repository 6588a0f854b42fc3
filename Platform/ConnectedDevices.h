#pragma once

#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/CurrentBackend.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace Dravin::Platform {

// A platform stand-in's list of connected devices with the events that tell of them. The
// backend reports arrivals and removals from any thread; each is applied to the list and
// then raised, in the order reported, one at a time, on the backend's event thread.
template <typename Backend, typename Device,
          typename AddedEvent = Architecture::Event::TypedEvent<const std::shared_ptr<Device>&>>
class ConnectedDevices {
public:
    using RemovedEvent = Architecture::Event::TypedEvent<const std::shared_ptr<Device>&>;

    // The owner keeps the backend and both events alive for as long as this lives.
    ConnectedDevices(CurrentBackend<Backend>& backend, AddedEvent& added, RemovedEvent& removed)
        : backend_(backend), added_(added), removed_(removed) {}

    void ReportArrival(std::shared_ptr<Device> device) {
        backend_.Post([this, device = std::move(device)] {
            {
                std::lock_guard lock(mutex_);
                devices_.push_back(device);
            }
            added_.Raise(device);
        });
    }

    // A device that is not connected (gone already) is not raised again.
    void ReportRemoval(std::shared_ptr<Device> device) {
        backend_.Post([this, device = std::move(device)] {
            {
                std::lock_guard lock(mutex_);
                const auto found = std::find(devices_.begin(), devices_.end(), device);
                if (found == devices_.end()) return;
                devices_.erase(found);
            }
            removed_.Raise(device);
        });
    }

    std::vector<std::shared_ptr<Device>> Get() const {
        std::lock_guard lock(mutex_);
        return devices_;
    }

    // Forgets every device without raising anything, for a backend that starts anew.
    void Clear() {
        std::lock_guard lock(mutex_);
        devices_.clear();
    }

private:
    CurrentBackend<Backend>& backend_;
    AddedEvent& added_;
    RemovedEvent& removed_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Device>> devices_;
};

}  // namespace Dravin::Platform
