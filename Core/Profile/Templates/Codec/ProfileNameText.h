#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Dravin::Profile::Templates::Codec {

// The text rules of a profile name stored as zero-padded UTF-8 in a fixed-length field.
class ProfileNameText {
public:
    // The bytes decoded (ill-formed parts as U+FFFD); unless that is empty, trailing NULs,
    // then trailing U+0001, then leading NULs, then leading U+0001 are removed.
    static std::string Read(std::span<const std::uint8_t> field);

    // The name's UTF-8 bytes cut to at most `length` bytes at a character boundary, never
    // inside a character, then padded with zero bytes to `length`.
    static std::vector<std::uint8_t> Write(const std::string& name, std::size_t length);
};

}  // namespace Dravin::Profile::Templates::Codec
