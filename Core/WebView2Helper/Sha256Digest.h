#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace Dravin {

// SHA-256 over bytes given in pieces, as lower-case hexadecimal.
class Sha256Digest {
public:
    Sha256Digest();

    void Add(const char* data, std::size_t size);
    std::string Hex();

    static std::string OfFile(const std::filesystem::path& file);

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

}  // namespace Dravin
