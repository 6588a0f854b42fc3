#pragma once

#include "Platform/Storage/ApplicationDataContainer.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace Dravin::Services {

// Typed reading and writing of the local settings: the page's language ("Lang"), theme
// ("Theme") and configuration ("Config").
class SettingServices {
public:
    // The application's local settings.
    SettingServices();
    explicit SettingServices(std::shared_ptr<Platform::Storage::ApplicationDataContainer> container);

    // The stored value converted to T (std::string, bool, std::int32_t, std::int64_t or
    // double), or `defaultValue` when the key is missing or the value does not convert.
    // A stored number reads as its text, true/false as "True"/"False". Never fails.
    template <typename T>
    T Get(const std::string& key, T defaultValue) const noexcept {
        try {
            const auto stored = container_->Lookup(key);
            if (!stored) return defaultValue;
            T converted{};
            return Convert(*stored, converted) ? converted : defaultValue;
        } catch (...) {
            return defaultValue;
        }
    }
    std::string Get(const std::string& key, const char* defaultValue) const noexcept {
        return Get<std::string>(key, defaultValue);
    }

    // Stores `value` (text, integer, floating or boolean) under `key`, replacing an
    // earlier value. A value the store refuses, or cannot write, fails the call after a
    // warning with the key and the value's size.
    template <typename T>
    void Set(const std::string& key, const T& value) {
        store(key, ToPropertyValue(value));
    }

    const std::shared_ptr<Platform::Storage::ApplicationDataContainer>& Container() const { return container_; }

private:
    template <typename T>
    static Platform::Storage::PropertyValue ToPropertyValue(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            return value;
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<std::int64_t>(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<double>(value);
        } else {
            static_assert(std::is_convertible_v<const T&, std::string>, "a setting is text, a number or true/false");
            return std::string(value);
        }
    }

    void store(const std::string& key, Platform::Storage::PropertyValue value);

    static bool Convert(const Platform::Storage::PropertyValue& stored, std::string& target);
    static bool Convert(const Platform::Storage::PropertyValue& stored, bool& target);
    static bool Convert(const Platform::Storage::PropertyValue& stored, std::int32_t& target);
    static bool Convert(const Platform::Storage::PropertyValue& stored, std::int64_t& target);
    static bool Convert(const Platform::Storage::PropertyValue& stored, double& target);

    std::shared_ptr<Platform::Storage::ApplicationDataContainer> container_;
};

}  // namespace Dravin::Services
