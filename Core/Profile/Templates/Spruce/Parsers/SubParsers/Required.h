#pragma once

#include "Core/Architecture/Basic/Exceptions.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// A part the conversion cannot do without: the value, or InvalidOperationException
// naming the part ("curve is missing").
template <typename T>
const T& Required(const std::optional<T>& value, std::string_view name) {
    if (!value) throw Architecture::Basic::InvalidOperationException(std::string(name) + " is missing");
    return *value;
}

template <typename T>
const T& Required(const std::shared_ptr<T>& value, std::string_view name) {
    if (!value) throw Architecture::Basic::InvalidOperationException(std::string(name) + " is missing");
    return *value;
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
