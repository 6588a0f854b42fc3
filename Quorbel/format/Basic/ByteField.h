#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace Quorbel::Basic {

// An unsigned little-endian field at a fixed offset of a binary layout. Reads and writes check
// that the buffer reaches the field's end.
template <typename T, std::size_t Offset>
struct Field {
    static_assert(std::is_unsigned_v<T>);
    using Type = T;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t size = sizeof(T);
    static constexpr std::size_t end = Offset + sizeof(T);

    static T read(std::span<const std::uint8_t> bytes) {
        require(bytes.size());
        T value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value = static_cast<T>(value | static_cast<T>(static_cast<T>(bytes[Offset + i]) << (8 * i)));
        }
        return value;
    }

    static void write(std::span<std::uint8_t> bytes, T value) {
        require(bytes.size());
        for (std::size_t i = 0; i < size; ++i) {
            bytes[Offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

private:
    static void require(std::size_t available) {
        if (available < end) {
            throw std::out_of_range("field lies beyond the end of its buffer");
        }
    }
};

// A run of raw bytes at a fixed offset of a binary layout.
template <std::size_t Offset, std::size_t Size>
struct Bytes {
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t size = Size;
    static constexpr std::size_t end = Offset + Size;

    // The range inside `bytes` (a span or contiguous container), as a span of fixed size.
    template <typename Range>
    static auto in(Range&& bytes) {
        std::span view(bytes);
        require(view.size());
        return view.template subspan<Offset, Size>();
    }

private:
    static void require(std::size_t available) {
        if (available < end) {
            throw std::out_of_range("byte range lies beyond the end of its buffer");
        }
    }
};

}  // namespace Quorbel::Basic
