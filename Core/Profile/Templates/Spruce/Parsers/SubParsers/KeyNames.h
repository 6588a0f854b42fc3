#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// The two key conversions of the sub-parsers, through the base template's MappingConfig.
class KeyNames {
public:
    // The page name of a device key code; "NC" for code 0 and for codes without an entry.
    static std::string CodeToName(std::int32_t code);

    // The device code of a page name, read exactly (letter case included) as a
    // GamepadButtons member or as its decimal value; the code of NC (255) for an absent,
    // empty or unknown name and for a member without a code.
    static std::int32_t NameToCode(const std::optional<std::string>& name);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
