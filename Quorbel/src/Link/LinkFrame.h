#pragma once

#include "Basic/ByteField.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quorbel::Link {

// The 56-byte link frame, the same layout in both directions: a data frame carries a piece of
// a 512-byte block, an acknowledgement names the frame it acknowledges.
namespace LinkFrame {

inline constexpr std::size_t Size = 56;
inline constexpr std::size_t PayloadCapacity = 52;

using Kind = Basic::Field<std::uint8_t, 0>;
using FrameCount = Basic::Field<std::uint8_t, 1>;
using Sequence = Basic::Field<std::uint8_t, 2>;
using PayloadLength = Basic::Field<std::uint8_t, 3>;
using Payload = Basic::Bytes<4, PayloadCapacity>;
static_assert(Payload::end == Size);

inline constexpr std::uint8_t DataKind = 0x4A;  // 'J'
inline constexpr std::uint8_t AckKind = 0x4C;   // 'L'

// A 512-byte block travels as ten frames: nine of 52 payload bytes and one of 44.
inline constexpr std::size_t BlockSize = 512;
inline constexpr std::uint8_t FramesPerBlock = 10;

constexpr std::size_t payloadLengthOf(std::uint8_t sequence) {
    return sequence < FramesPerBlock ? PayloadCapacity : BlockSize - (FramesPerBlock - 1) * PayloadCapacity;
}
constexpr std::size_t blockOffsetOf(std::uint8_t sequence) { return (sequence - 1u) * PayloadCapacity; }
static_assert(blockOffsetOf(FramesPerBlock) + payloadLengthOf(FramesPerBlock) == BlockSize);

using Buffer = std::array<std::uint8_t, Size>;

}  // namespace LinkFrame

}  // namespace Quorbel::Link
