#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// The application's text cipher for what it shares as text (clipboard texts, the profile
// lines of a controller's log dump): AES-256-CBC with one fixed key and IV, the same on
// every installation, so that any installation reads another's texts. That makes it
// obfuscation, not protection: never use it for anything secret.
class Cryptography {
public:
    using Key = std::array<std::uint8_t, 32>;
    using Iv = std::array<std::uint8_t, 16>;

    // The key and IV to use from now on (the system configuration's). Until set, both
    // operations throw InvalidOperationException.
    static void UseKey(const Key& key, const Iv& iv);

    // Base64 of the enciphered UTF-8 bytes.
    static std::string Encrypt(std::string_view text);
    // Throws FormatException for text that is not Base64 or does not decipher.
    static std::string Decrypt(std::string_view base64);
};

}  // namespace Dravin::Architecture::Basic
