/*
 * Keeps one process-wide key and IV pair and hands it to AESHelper for both directions; UseKey
 * must run before the first Encrypt or Decrypt.
 */
#include "Core/Architecture/Basic/Cryptography.h"

#include "Core/Architecture/Basic/AESHelper.h"
#include "Core/Architecture/Basic/Exceptions.h"

#include <mutex>
#include <optional>
#include <utility>

namespace Dravin::Architecture::Basic {

namespace {

std::mutex keyMutex;
std::optional<std::pair<Cryptography::Key, Cryptography::Iv>> configured;

// Returns a copy, so the lock is released before the cipher work starts and a concurrent UseKey
// cannot mix a new key with an old IV.
std::pair<Cryptography::Key, Cryptography::Iv> current() {
    std::lock_guard lock(keyMutex);
    if (!configured) throw InvalidOperationException("The text cipher has no key yet");
    return *configured;
}

}  // namespace

void Cryptography::UseKey(const Key& key, const Iv& iv) {
    std::lock_guard lock(keyMutex);
    configured.emplace(key, iv);
}

std::string Cryptography::Encrypt(std::string_view text) {
    const auto [key, iv] = current();
    return AESHelper::Encrypt(text, key, iv);
}

std::string Cryptography::Decrypt(std::string_view base64) {
    const auto [key, iv] = current();
    return AESHelper::Decrypt(base64, key, iv);
}

}  // namespace Dravin::Architecture::Basic
