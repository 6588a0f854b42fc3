/*
 * Wraps an OpenSSL digest context that is started on construction, fed by Add and finished by Hex.
 * OfFile runs that whole sequence over a file in 64 KiB blocks, so memory use does not grow with
 * the file.
 */
#include "Core/WebView2Helper/Sha256Digest.h"

#include <array>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Dravin {

Sha256Digest::Sha256Digest() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

void Sha256Digest::Add(const char* data, std::size_t size) { EVP_DigestUpdate(context_.get(), data, size); }

// Finishes the context, so it is called once, after the last Add.
std::string Sha256Digest::Hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xAF becomes "af".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xF];
    }
    return hex;
}

std::string Sha256Digest::OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    Sha256Digest sha;
    std::vector<char> buffer(64 * 1024);
    // A short last block makes read fail yet leaves its size in gcount. A file of 70000 bytes
    // gives one full block of 65536, then 4464 through the second condition.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        sha.Add(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // The loop ends the same way at end of file and on a read error; bad() tells them apart, so a
    // truncated read gives no digest.
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return sha.Hex();
}

}  // namespace Dravin
