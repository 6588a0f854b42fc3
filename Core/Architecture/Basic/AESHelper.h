#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Architecture::Basic {

// AES in CBC mode with PKCS#7 padding; the key's length (16, 24 or 32 bytes) chooses the
// variant, the IV is 16 bytes. Each call builds its own cipher: any thread may call.
// Failures (a bad key or IV length, cipher bytes that do not decipher) throw
// FormatException or ArgumentException; their texts never hold a key.
class AESHelper {
public:
    static constexpr std::size_t IvSize = 16;

    // Base64 of EncryptBytes of the text's UTF-8 bytes.
    static std::string Encrypt(std::string_view text, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv);
    // The text of DecryptBytes of the decoded Base64; bytes that are not UTF-8 become
    // U+FFFD.
    static std::string Decrypt(std::string_view base64, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv);

    // A multiple of 16 bytes, at least 16 even for nothing.
    static std::vector<std::uint8_t> EncryptBytes(std::span<const std::uint8_t> plain,
                                                  std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);
    static std::vector<std::uint8_t> DecryptBytes(std::span<const std::uint8_t> cipher,
                                                  std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv);

    // Fresh random values from the system's strong source.
    static std::vector<std::uint8_t> GenerateKey();
    static std::vector<std::uint8_t> GenerateIV();
};

}  // namespace Dravin::Architecture::Basic
