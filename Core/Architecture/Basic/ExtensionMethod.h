#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace Dravin::Architecture::Basic {

// Conversions and sequence helpers shared across the application.
class ExtensionMethod {
public:
    // The source, then `filler` until the result holds `length` items. A source that is
    // already as long or longer comes back whole, never cut.
    template <typename T>
    static std::vector<T> Padding(std::span<const T> source, std::size_t length, T filler) {
        std::vector<T> result(source.begin(), source.end());
        if (result.size() < length) result.resize(length, filler);
        return result;
    }
};

}  // namespace Dravin::Architecture::Basic
