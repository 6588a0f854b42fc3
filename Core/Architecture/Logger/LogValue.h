#pragma once

#include "Core/Architecture/Logger/ExceptionText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Dravin::Architecture::Logger {

// One value for a message template's hole, already turned into the text the hole shows:
// text unquoted, numbers as usual, exceptions by their full text, structured values
// (nlohmann JSON, or any type nlohmann can convert, a to_json included) as compact JSON.
// A value whose conversion failed holds nothing, so its hole stays as written.
class LogValue {
public:
    LogValue() = default;
    explicit LogValue(std::string text) noexcept : text_(std::move(text)), hasValue_(true) {}

    template <typename T>
    static LogValue From(const T& value) noexcept;

    bool HasValue() const noexcept { return hasValue_; }
    const std::string& Text() const noexcept { return text_; }

private:
    template <typename Json>
    static std::string jsonText(const Json& json) {
        // Text written as is, like any other text value; invalid UTF-8 must not throw.
        if (json.is_string()) {
            return json.template get_ref<const typename Json::string_t&>();
        }
        return json.dump(-1, ' ', false, Json::error_handler_t::replace);
    }

    std::string text_;
    bool hasValue_ = false;
};

template <typename T>
LogValue LogValue::From(const T& value) noexcept {
    try {
        if constexpr (std::is_base_of_v<std::exception, T>) {
            return LogValue(ExceptionText::FullText(value));
        } else if constexpr (std::is_same_v<T, std::exception_ptr>) {
            return LogValue(value ? ExceptionText::FullText(value) : std::string("null"));
        } else if constexpr (std::is_same_v<T, bool>) {
            return LogValue(value ? "True" : "False");
        } else if constexpr (std::is_same_v<T, char>) {
            return LogValue(std::string(1, value));
        } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return LogValue("null");
        } else if constexpr (std::is_arithmetic_v<T>) {
            return LogValue(fmt::to_string(value));
        } else if constexpr (std::is_convertible_v<const T&, const char*>) {
            const char* text = value;
            return LogValue(text != nullptr ? std::string(text) : std::string("null"));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return LogValue(std::string(std::string_view(value)));
        } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
            return LogValue(value.string());
        } else if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>) {
            return LogValue(jsonText(value));
        } else if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
            // Keeps the order in which to_json wrote the keys.
            return LogValue(jsonText(nlohmann::ordered_json(value)));
        } else if constexpr (std::is_constructible_v<nlohmann::json, const T&>) {
            return LogValue(jsonText(nlohmann::json(value)));
        } else {
            static_assert(!sizeof(T), "a log value must be text, a number, an exception or convertible to JSON");
        }
    } catch (...) {
        return LogValue();
    }
}

}  // namespace Dravin::Architecture::Logger
