#pragma once

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

namespace Dravin::App {

// Resolves the services a ServiceCollection registered.
class ServiceProvider {
public:
    using Factory = std::function<std::shared_ptr<void>()>;

    explicit ServiceProvider(std::map<std::type_index, Factory> factories) : factories_(std::move(factories)) {}

    // A new T for a transient registration; null when T is not registered.
    template <typename T>
    std::shared_ptr<T> GetService() const {
        const auto found = factories_.find(std::type_index(typeid(T)));
        return found == factories_.end() ? nullptr : std::static_pointer_cast<T>(found->second());
    }

private:
    std::map<std::type_index, Factory> factories_;
};

}  // namespace Dravin::App
