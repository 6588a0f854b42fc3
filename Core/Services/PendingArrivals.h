#pragma once

#include "Core/Devices/ArrivalGate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace Dravin::Services {

// The controllers whose arrival is on its way to the page, by instance id, each with the
// gate that keeps what the page must hear only after it. Safe from any thread.
class PendingArrivals {
public:
    using GatePtr = std::shared_ptr<Devices::ArrivalGate>;

    void Add(std::uint32_t instanceId, GatePtr gate) {
        std::lock_guard lock(mutex_);
        gates_[instanceId] = std::move(gate);
    }

    // Only `gate`'s entry: a later arrival of the same id keeps its own.
    void Remove(std::uint32_t instanceId, const GatePtr& gate) {
        std::lock_guard lock(mutex_);
        const auto found = gates_.find(instanceId);
        if (found != gates_.end() && found->second == gate) gates_.erase(found);
    }

    GatePtr Find(std::uint32_t instanceId) const {
        std::lock_guard lock(mutex_);
        const auto found = gates_.find(instanceId);
        return found == gates_.end() ? nullptr : found->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, GatePtr> gates_;
};

}  // namespace Dravin::Services
