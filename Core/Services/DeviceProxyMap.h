#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Devices {
class DeviceProxy;
}

namespace Dravin::Services {

// The connected controllers' proxies by device id: safe to change, count and enumerate
// from any thread while controllers arrive and leave.
class DeviceProxyMap {
public:
    using ProxyPtr = std::shared_ptr<Devices::DeviceProxy>;

    // False, changing nothing, when the id is taken.
    bool TryAdd(const std::string& deviceId, ProxyPtr proxy) {
        std::lock_guard lock(mutex_);
        return proxies_.emplace(deviceId, std::move(proxy)).second;
    }

    // The removed proxy, or null.
    ProxyPtr TryRemove(const std::string& deviceId) {
        std::lock_guard lock(mutex_);
        auto found = proxies_.find(deviceId);
        if (found == proxies_.end()) return nullptr;
        ProxyPtr removed = std::move(found->second);
        proxies_.erase(found);
        return removed;
    }

    ProxyPtr Find(const std::string& deviceId) const {
        std::lock_guard lock(mutex_);
        auto found = proxies_.find(deviceId);
        return found == proxies_.end() ? nullptr : found->second;
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return proxies_.size();
    }

    // A copy, in device-id order, so the caller may take its time over it.
    std::vector<ProxyPtr> Values() const {
        std::lock_guard lock(mutex_);
        std::vector<ProxyPtr> values;
        values.reserve(proxies_.size());
        for (const auto& [id, proxy] : proxies_) values.push_back(proxy);
        return values;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, ProxyPtr> proxies_;
};

}  // namespace Dravin::Services
