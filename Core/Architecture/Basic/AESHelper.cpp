/*
 * Enciphers and deciphers bytes or text with AES-CBC through OpenSSL's EVP interface. The text
 * pair wraps the byte pair: text becomes UTF-8 bytes, then cipher bytes, then Base64, and
 * deciphering walks the same path backwards. Both byte calls end in one routine whose flag picks
 * the direction, so they share the length checks and the error handling. No state outlives a call,
 * and the IV is not put into the output, so the caller must keep it for deciphering.
 */
#include "Core/Architecture/Basic/AESHelper.h"

#include "Core/Architecture/Basic/Base64.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Utf8.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace Dravin::Architecture::Basic {

namespace {

// Checks both lengths before OpenSSL gets the pointers: EVP_CipherInit_ex is given no lengths and
// would read past the end of a short key or IV.
const EVP_CIPHER* cipherFor(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
    if (iv.size() != AESHelper::IvSize) {
        throw ArgumentException("An AES IV is 16 bytes, not " + std::to_string(iv.size()), "iv");
    }
    switch (key.size()) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        throw ArgumentException("An AES key is 16, 24 or 32 bytes, not " + std::to_string(key.size()), "key");
    }
}

std::vector<std::uint8_t> run(bool encrypt, std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> iv) {
    const EVP_CIPHER* cipher = cipherFor(key, iv);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        throw InvalidOperationException("The AES cipher cannot be set up");
    }
    // Empty input passes this test but is refused at the final step below, because padded cipher
    // text has at least one block.
    if (!encrypt && input.size() % AESHelper::IvSize != 0) {
        throw FormatException("AES cipher bytes come in blocks of 16; " + std::to_string(input.size()) +
                              " bytes do not decipher");
    }
    // Leaves one spare block, since padding adds 1 to 16 bytes: 32 bytes of input become 48.
    std::vector<std::uint8_t> output(input.size() + AESHelper::IvSize);
    int written = 0;
    int last = 0;
    // The final call adds the padding when enciphering; when deciphering it checks and strips it,
    // which is where a wrong key normally shows.
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), output.data() + written, &last) != 1) {
        throw FormatException(encrypt ? "AES enciphering failed"
                                      : "The AES cipher bytes do not decipher with this key (bad padding)");
    }
    // Cuts the spare room off. Deciphering one block that holds 5 bytes gives written 0 and last
    // 5, as OpenSSL holds the last block back until the final call.
    output.resize(static_cast<std::size_t>(written + last));
    return output;
}

std::vector<std::uint8_t> randomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        throw InvalidOperationException("The system's random source gave no bytes");
    }
    return bytes;
}

}  // namespace

std::string AESHelper::Encrypt(std::string_view text, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv) {
    return Base64::Encode(EncryptBytes(Utf8::Encode(text), key, iv));
}

std::string AESHelper::Decrypt(std::string_view base64, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv) {
    return Utf8::Decode(DecryptBytes(Base64::Decode(base64), key, iv));
}

std::vector<std::uint8_t> AESHelper::EncryptBytes(std::span<const std::uint8_t> plain,
                                                  std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
    return run(true, plain, key, iv);
}

std::vector<std::uint8_t> AESHelper::DecryptBytes(std::span<const std::uint8_t> cipher,
                                                  std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
    return run(false, cipher, key, iv);
}

// 32 bytes make cipherFor choose AES-256.
std::vector<std::uint8_t> AESHelper::GenerateKey() { return randomBytes(32); }

std::vector<std::uint8_t> AESHelper::GenerateIV() { return randomBytes(IvSize); }

}  // namespace Dravin::Architecture::Basic
