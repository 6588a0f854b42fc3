#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Quorbel::Basic {

// A text field read from flash or a package is padded with erased bytes (0xFF): from the last
// byte back towards the second, every 0xFF becomes 0 until the first other byte. The first byte
// is never changed.
inline void clearErasedTail(std::span<char> text) {
    for (std::size_t i = text.size(); i > 1; --i) {
        if (static_cast<std::uint8_t>(text[i - 1]) != 0xFF) {
            break;
        }
        text[i - 1] = '\0';
    }
}

}  // namespace Quorbel::Basic
