#pragma once

#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace Quorbel::Package {

// A fixed-size piece of a package or of a controller's flash information that is scrambled on
// its own (header, directory entry, image header, file entry) and carries a CRC-16 of some of
// its plain bytes.
template <std::size_t Size>
using Piece = std::array<std::uint8_t, Size>;

// A descrambled copy of the first `Size` bytes of `stored`; the caller has checked the length.
template <std::size_t Size>
Piece<Size> descrambledPiece(std::span<const std::uint8_t> stored, std::uint16_t seed) {
    if (stored.size() < Size) {
        throw std::out_of_range("scrambled piece lies beyond the end of its buffer");
    }
    Piece<Size> plain;
    std::copy_n(stored.begin(), Size, plain.begin());
    Checksums::scrambleWithSeed(seed, plain);
    return plain;
}

template <typename CrcField, typename Covered, std::size_t Size>
bool crcHolds(const Piece<Size>& plain) {
    return CrcField::read(plain) == Checksums::crc16(Covered::in(plain));
}

// Writes the CRC of a plain piece and scrambles it in place.
template <typename CrcField, typename Covered, std::size_t Size>
void sealPiece(Piece<Size>& plain, std::uint16_t seed) {
    CrcField::write(plain, Checksums::crc16(Covered::in(plain)));
    Checksums::scrambleWithSeed(seed, plain);
}

}  // namespace Quorbel::Package
