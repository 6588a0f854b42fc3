/*
 * Turns Base64 DER keys into OpenSSL key objects and runs texts through them block by block.
 * Encrypt goes from text to UTF-8 bytes to enciphered blocks to Base64, and Decrypt takes the same
 * path backwards. Both share inBlocks and differ in the block size they hand it. Smart pointers
 * with OpenSSL's own free functions own the keys and contexts, so an exception on the way releases
 * them.
 */
#include "Core/Architecture/Basic/RSAHelper.h"

#include "Core/Architecture/Basic/Base64.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Utf8.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Dravin::Architecture::Basic {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// The least that PKCS#1 v1.5 padding adds to a block: two leading bytes, eight filler bytes and a
// zero separator. A 2048-bit key has 256-byte blocks and so takes up to 245 bytes of text in each.
constexpr std::size_t paddingOverhead = 11;

Key publicKeyOf(std::string_view base64) {
    const auto der = Base64::Decode(base64);
    // The d2i functions move the pointer they are given past what they read, so they get a copy
    // and the vector keeps its own.
    const unsigned char* at = der.data();
    Key key(d2i_PUBKEY(nullptr, &at, static_cast<long>(der.size())), &EVP_PKEY_free);
    if (!key) throw FormatException("The public key is not an RSA SubjectPublicKeyInfo");
    return key;
}

Key privateKeyOf(std::string_view base64) {
    const auto der = Base64::Decode(base64);
    const unsigned char* at = der.data();
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(
        d2i_PKCS8_PRIV_KEY_INFO(nullptr, &at, static_cast<long>(der.size())), &PKCS8_PRIV_KEY_INFO_free);
    // The parsed structure is only a step on the way: the key is built from it and outlives it.
    // When parsing gave null, the key stays null too and the one check below covers both failures.
    Key key(info ? EVP_PKCS82PKEY(info.get()) : nullptr, &EVP_PKEY_free);
    if (!key) throw FormatException("The private key is not a PKCS#8 PrivateKeyInfo");
    return key;
}

// Each block through the key's cipher on its own, outputs joined.
std::vector<std::uint8_t> inBlocks(EVP_PKEY* key, bool encrypt, std::span<const std::uint8_t> input,
                                   std::size_t blockSize) {
    const Context context(EVP_PKEY_CTX_new(key, nullptr), &EVP_PKEY_CTX_free);
    // The operation must be initialised before the padding is set, because the padding belongs to
    // the chosen operation. These calls report failure as zero or a negative number, so only 1
    // counts as success.
    if (!context || (encrypt ? EVP_PKEY_encrypt_init(context.get()) : EVP_PKEY_decrypt_init(context.get())) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) {
        throw InvalidOperationException("The RSA cipher cannot be set up");
    }
    std::vector<std::uint8_t> output;
    // The last block may be shorter. 300 bytes under a 2048-bit key go in as 245 and 55 and come
    // out as two blocks of 256. Empty input never enters the loop and gives empty output.
    for (std::size_t at = 0; at < input.size(); at += blockSize) {
        const auto block = input.subspan(at, std::min(blockSize, input.size() - at));
        // Goes in as the room in the buffer and comes back as the bytes written, so it is set anew
        // for each block. Deciphering usually writes fewer bytes than the buffer holds, and only
        // those are joined.
        std::size_t length = static_cast<std::size_t>(EVP_PKEY_get_size(key));
        std::vector<std::uint8_t> out(length);
        const int done = encrypt ? EVP_PKEY_encrypt(context.get(), out.data(), &length, block.data(), block.size())
                                 : EVP_PKEY_decrypt(context.get(), out.data(), &length, block.data(), block.size());
        if (done != 1) throw FormatException("An RSA block does not " + std::string(encrypt ? "encipher" : "decipher"));
        output.insert(output.end(), out.begin(), out.begin() + static_cast<long>(length));
    }
    return output;
}

// The length comes from a first i2d call with a null target, which only measures. The second call
// writes into the buffer and advances the pointer, hence the separate variable.
std::string derBase64(int length, const std::function<int(unsigned char**)>& write) {
    if (length <= 0) throw InvalidOperationException("An RSA key cannot be written");
    std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
    unsigned char* at = der.data();
    write(&at);
    return Base64::Encode(der);
}

}  // namespace

RSAHelper::RSAKeyPair RSAHelper::GenerateKeyPair(int keySize) {
    Key key(EVP_RSA_gen(static_cast<unsigned int>(keySize)), &EVP_PKEY_free);
    if (!key) throw InvalidOperationException("An RSA key of " + std::to_string(keySize) + " bits cannot be made");
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(EVP_PKEY2PKCS8(key.get()),
                                                                                         &PKCS8_PRIV_KEY_INFO_free);
    if (!info) throw InvalidOperationException("An RSA private key cannot be written");
    RSAKeyPair pair;
    pair.PublicKey =
        derBase64(i2d_PUBKEY(key.get(), nullptr), [&](unsigned char** at) { return i2d_PUBKEY(key.get(), at); });
    pair.PrivateKey = derBase64(i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr),
                                [&](unsigned char** at) { return i2d_PKCS8_PRIV_KEY_INFO(info.get(), at); });
    return pair;
}

std::string RSAHelper::Encrypt(std::string_view text, std::string_view publicKey) {
    try {
        const auto key = publicKeyOf(publicKey);
        const auto bytes = Utf8::Encode(text);
        const auto blockSize = static_cast<std::size_t>(EVP_PKEY_get_size(key.get())) - paddingOverhead;
        return Base64::Encode(inBlocks(key.get(), true, bytes, blockSize));
    } catch (...) {
        // Key parsing and Base64 decoding also run inside the try, so their exceptions arrive
        // nested in this runtime_error. A caller that wants the cause unwraps it with
        // std::rethrow_if_nested.
        std::throw_with_nested(std::runtime_error("RSA加密失败"));
    }
}

std::string RSAHelper::Decrypt(std::string_view cipherText, std::string_view privateKey) {
    try {
        const auto key = privateKeyOf(privateKey);
        const auto bytes = Base64::Decode(cipherText);
        // Enciphered blocks are full modulus length, with no padding overhead to subtract. Encrypt
        // cuts between bytes, possibly inside a character, so the blocks must be joined before the
        // UTF-8 is decoded.
        return Utf8::Decode(inBlocks(key.get(), false, bytes, static_cast<std::size_t>(EVP_PKEY_get_size(key.get()))));
    } catch (...) {
        std::throw_with_nested(std::runtime_error("RSA解密失败"));
    }
}

}  // namespace Dravin::Architecture::Basic
