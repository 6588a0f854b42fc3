#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace Dravin::Platform::Storage {

// One value of the local settings store: text, integer, floating or boolean.
using PropertyValue = std::variant<std::string, std::int64_t, double, bool>;

}  // namespace Dravin::Platform::Storage
