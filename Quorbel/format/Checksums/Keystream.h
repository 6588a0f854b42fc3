#pragma once

#include <cstdint>
#include <span>

namespace Quorbel::Checksums {

// XORs the keystream of `seed` over `data` in place; the same call scrambles and descrambles.
// The keystream is a 16-bit Galois LFSR (polynomial 0x1021) started at the seed: the first
// byte takes the seed's low byte, every later byte the low byte after one more step.
void scrambleWithSeed(std::uint16_t seed, std::span<std::uint8_t> data);

// Address-keyed scrambling: 32-byte chunks, chunk k with its own keystream seeded by
// key ^ ((address + 32k) >> 2).
void scrambleByAddress(std::uint16_t key, std::span<std::uint8_t> data, std::uint32_t address);

}  // namespace Quorbel::Checksums
