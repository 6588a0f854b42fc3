#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace Quorbel::Basic {

// The bytes [offset, offset + length) of `bytes`, or none when they do not lie inside it.
// Offsets and lengths read from outside data are 32-bit; the sum is formed in 64 bits, so it
// cannot wrap.
template <typename Byte>
std::optional<std::span<Byte>> subrange(std::span<Byte> bytes, std::uint64_t offset, std::uint64_t length) {
    if (offset > bytes.size() || length > bytes.size() - offset) {
        return std::nullopt;
    }
    return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

}  // namespace Quorbel::Basic
