#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace Dravin::Architecture::Event {

// Payloads that are plain values (numbers, enumerations and records declared as value
// records) reach only handlers declared for exactly their type. A record opts in by
// specialising this trait.
template <typename T>
struct ValueTypeTraits {
    static constexpr bool IsValueType = std::is_arithmetic_v<T> || std::is_enum_v<T>;
};
template <typename T>
inline constexpr bool IsValueType = ValueTypeTraits<std::remove_cvref_t<T>>::IsValueType;

// "Any object": an immutable box around a value of any type, or null. It is the general
// payload type of the bus (the page's request payloads, device records, texts) and
// knows how to turn its value into JSON when the value's type has a JSON form.
class Object {
public:
    Object() = default;
    Object(std::nullptr_t) {}

    template <typename T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Object> && !std::is_same_v<std::remove_cvref_t<T>, std::nullptr_t>)
        Object(T&& value)  // NOLINT(google-explicit-constructor): boxing is implicit, as for the platform's object type
        : holder_(std::make_shared<const Holder<StoredType<T>>>(std::forward<T>(value))) {}

    bool IsNull() const noexcept { return holder_ == nullptr; }

    // typeid(void) for null.
    std::type_index Type() const noexcept { return holder_ ? holder_->Type() : std::type_index(typeid(void)); }

    // The boxed value when it is exactly a T, else null.
    template <typename T>
    const T* As() const noexcept {
        if (!holder_ || holder_->Type() != std::type_index(typeid(T))) return nullptr;
        return static_cast<const T*>(holder_->Value());
    }

    // The value as JSON: null for null; throws std::logic_error when the boxed type has
    // no JSON form.
    nlohmann::ordered_json ToJson() const { return holder_ ? holder_->ToJson() : nlohmann::ordered_json(); }

private:
    // Texts given as character arrays or pointers are kept as strings.
    template <typename T>
    using StoredType = std::conditional_t<std::is_convertible_v<T, const char*>, std::string, std::remove_cvref_t<T>>;

    struct HolderBase {
        virtual ~HolderBase() = default;
        virtual std::type_index Type() const noexcept = 0;
        virtual const void* Value() const noexcept = 0;
        virtual nlohmann::ordered_json ToJson() const = 0;
    };

    template <typename T>
    struct Holder final : HolderBase {
        template <typename U>
        explicit Holder(U&& v) : value(std::forward<U>(v)) {}
        std::type_index Type() const noexcept override { return typeid(T); }
        const void* Value() const noexcept override { return &value; }
        nlohmann::ordered_json ToJson() const override {
            if constexpr (std::is_constructible_v<nlohmann::ordered_json, const T&>) {
                return nlohmann::ordered_json(value);
            } else {
                throw std::logic_error(std::string("a payload of type ") + typeid(T).name() + " has no JSON form");
            }
        }
        T value;
    };

    std::shared_ptr<const HolderBase> holder_;
};

}  // namespace Dravin::Architecture::Event
