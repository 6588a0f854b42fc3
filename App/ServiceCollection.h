#pragma once

#include "App/ServiceProvider.h"

#include <map>
#include <memory>
#include <typeindex>

namespace Dravin::App {

// The registrations of the application's dependency-injection container.
class ServiceCollection {
public:
    // Each resolution makes a new T.
    template <typename T>
    ServiceCollection& AddTransient() {
        factories_[std::type_index(typeid(T))] = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
        return *this;
    }

    std::shared_ptr<ServiceProvider> BuildServiceProvider() const {
        return std::make_shared<ServiceProvider>(factories_);
    }

private:
    std::map<std::type_index, ServiceProvider::Factory> factories_;
};

}  // namespace Dravin::App
