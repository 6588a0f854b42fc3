#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Dravin::Services {

// Shared objects by a controller's instance id: safe to change, count and enumerate from
// any thread while controllers arrive and leave.
template <typename T>
class InstanceIdMap {
public:
    using Ptr = std::shared_ptr<T>;

    // False, changing nothing, when the id is taken.
    bool TryAdd(std::uint32_t instanceId, Ptr value) {
        std::lock_guard lock(mutex_);
        return values_.emplace(instanceId, std::move(value)).second;
    }

    // Takes the id whoever holds it.
    void Put(std::uint32_t instanceId, Ptr value) {
        std::lock_guard lock(mutex_);
        values_.insert_or_assign(instanceId, std::move(value));
    }

    // The removed value, or null; of two callers for one id, only one gets it.
    Ptr TryRemove(std::uint32_t instanceId) {
        std::lock_guard lock(mutex_);
        auto found = values_.find(instanceId);
        if (found == values_.end()) return nullptr;
        Ptr removed = std::move(found->second);
        values_.erase(found);
        return removed;
    }

    // Removes the id only while it still holds `value`.
    void Remove(std::uint32_t instanceId, const Ptr& value) {
        std::lock_guard lock(mutex_);
        const auto found = values_.find(instanceId);
        if (found != values_.end() && found->second == value) values_.erase(found);
    }

    Ptr Find(std::uint32_t instanceId) const {
        std::lock_guard lock(mutex_);
        auto found = values_.find(instanceId);
        return found == values_.end() ? nullptr : found->second;
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return values_.size();
    }

    // A copy, in instance-id order, so the caller may take its time over it.
    std::vector<Ptr> Values() const {
        std::lock_guard lock(mutex_);
        std::vector<Ptr> values;
        values.reserve(values_.size());
        for (const auto& [id, value] : values_) values.push_back(value);
        return values;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Ptr> values_;
};

}  // namespace Dravin::Services
