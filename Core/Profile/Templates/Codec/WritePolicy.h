#pragma once

#include "Core/Architecture/Basic/Exceptions.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

namespace Dravin::Profile::Templates::Codec {

// How a number becomes the unsigned value of its `width` bytes when an image is written.

// A value the bytes cannot hold fails the whole write.
struct FailOutsideRange {
    static std::uint32_t Apply(std::int64_t value, std::int32_t width, std::string_view field) {
        const std::int64_t highest = (std::int64_t{1} << (8 * width)) - 1;
        if (value < 0 || value > highest) {
            throw Architecture::Basic::OverflowException(
                fmt::format("{} is {}, which does not fit the field's range 0..{}", field, value, highest));
        }
        return static_cast<std::uint32_t>(value);
    }
};

// The low bits, whatever the value.
struct KeepLowBits {
    static std::uint32_t Apply(std::int64_t value, std::int32_t width, std::string_view) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & ((std::uint64_t{1} << (8 * width)) - 1));
    }
};

// The nearest value the bytes can hold.
struct ClampToRange {
    static std::uint32_t Apply(std::int64_t value, std::int32_t width, std::string_view) {
        const std::int64_t highest = (std::int64_t{1} << (8 * width)) - 1;
        return static_cast<std::uint32_t>(value < 0 ? 0 : value > highest ? highest : value);
    }
};

}  // namespace Dravin::Profile::Templates::Codec
