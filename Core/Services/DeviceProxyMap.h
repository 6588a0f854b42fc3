#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Dravin::Devices {
class DeviceProxy;
}

namespace Dravin::Services {

// The connected controllers' proxies by instance id: safe to change, count and enumerate
// from any thread while controllers arrive and leave.
class DeviceProxyMap {
public:
    using ProxyPtr = std::shared_ptr<Devices::DeviceProxy>;

    // False, changing nothing, when the id is taken.
    bool TryAdd(std::uint32_t instanceId, ProxyPtr proxy) {
        std::lock_guard lock(mutex_);
        return proxies_.emplace(instanceId, std::move(proxy)).second;
    }

    // The removed proxy, or null; of two callers for one id, only one gets it.
    ProxyPtr TryRemove(std::uint32_t instanceId) {
        std::lock_guard lock(mutex_);
        auto found = proxies_.find(instanceId);
        if (found == proxies_.end()) return nullptr;
        ProxyPtr removed = std::move(found->second);
        proxies_.erase(found);
        return removed;
    }

    ProxyPtr Find(std::uint32_t instanceId) const {
        std::lock_guard lock(mutex_);
        auto found = proxies_.find(instanceId);
        return found == proxies_.end() ? nullptr : found->second;
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return proxies_.size();
    }

    // A copy, in instance-id order, so the caller may take its time over it.
    std::vector<ProxyPtr> Values() const {
        std::lock_guard lock(mutex_);
        std::vector<ProxyPtr> values;
        values.reserve(proxies_.size());
        for (const auto& [id, proxy] : proxies_) values.push_back(proxy);
        return values;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, ProxyPtr> proxies_;
};

}  // namespace Dravin::Services
