/*
 * Builds a GUID by drawing 16 random bytes, overwriting the version and variant bits and writing
 * the result as hexadecimal.
 */
#include "Core/Architecture/Basic/Guid.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>

namespace Dravin::Architecture::Basic {

std::string Guid::NewGuid() {
    std::array<std::uint8_t, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw InvalidOperationException("The system's random source gave no bytes for a GUID");
    }
    // Only the top bits change: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in byte 8, leaving
    // 122 random bits.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace Dravin::Architecture::Basic
