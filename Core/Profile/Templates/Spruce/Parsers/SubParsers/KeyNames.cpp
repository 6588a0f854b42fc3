/*
 * Converts between key codes and page names by casting to and from KeyIndexes around the
 * MappingConfig lookups.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/KeyNames.h"

#include "Core/Profile/Templates/Spruce/Configration/MappingConfig.h"

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using Configration::KeyIndexes;
using Configration::MappingConfig;

std::string KeyNames::CodeToName(std::int32_t code) {
    return MappingConfig::GetButtonKeyStr(static_cast<KeyIndexes>(code));
}

std::int32_t KeyNames::NameToCode(const std::optional<std::string>& name) {
    // The optional is tested before it is dereferenced, and an absent name is looked up as the NC
    // button instead.
    return static_cast<std::int32_t>(name ? MappingConfig::GetKeyIndex(*name)
                                          : MappingConfig::GetKeyIndex(GamepadButtons::NC));
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
