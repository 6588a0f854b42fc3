#pragma once

#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// RSA with PKCS#1 v1.5 padding over texts: keys travel as Base64 of their DER structures
// (SubjectPublicKeyInfo, PKCS#8 PrivateKeyInfo), cipher text as Base64 of the enciphered
// blocks. Each call builds its own key and cipher: any thread may call.
class RSAHelper {
public:
    static constexpr std::string_view Encoding = "UTF-8";

    struct RSAKeyPair {
        std::string PublicKey;
        std::string PrivateKey;
    };

    static RSAKeyPair GenerateKeyPair(int keySize);
    // The text's UTF-8 bytes in blocks of the modulus length less 11, each enciphered on
    // its own. Any failure is "RSA加密失败", carrying the cause.
    static std::string Encrypt(std::string_view text, std::string_view publicKey);
    // The inverse; any failure is "RSA解密失败", carrying the cause.
    static std::string Decrypt(std::string_view cipherText, std::string_view privateKey);
};

}  // namespace Dravin::Architecture::Basic
