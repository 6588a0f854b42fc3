// Text from outside into the application's readers of it: a clipboard text through the
// text cipher, a support backend's reply into its record. Only the documented refusals
// may come out, and what is deciphered is well-formed UTF-8.

#include "Core/Architecture/Basic/Cryptography.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/Utf8.h"
#include "Core/Architecture/Logger/LogUploadResult.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace Basic = Dravin::Architecture::Basic;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool keyed = [] {
        Basic::Cryptography::Key key{};
        Basic::Cryptography::Iv iv{};
        key.fill(0x5A);
        iv.fill(0xA5);
        Basic::Cryptography::UseKey(key, iv);
        return true;
    }();
    (void)keyed;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::string deciphered = Basic::Cryptography::Decrypt(text);
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(deciphered.data()), deciphered.size());
        if (Basic::Utf8::Decode(bytes) != deciphered) std::abort();
    } catch (const Basic::FormatException&) {
    }
    try {
        (void)Basic::JsonMapper::Parse<Dravin::Architecture::Logger::LogUploadResult>(text);
    } catch (const Basic::FormatException&) {
    }
    return 0;
}
