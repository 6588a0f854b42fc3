/*
 * Flattens a key's map, turbo and toggle modules into one app record and builds new modules from
 * such a record, with KeyNames translating the codes. Reading needs all three modules to be
 * present, and writing creates all three.
 */
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MapKeyParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/KeyNames.h"

#include <string>
#include <vector>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

using Models::SubModules::MapModule;
using Models::SubModules::ToggleModule;
using Models::SubModules::TurboModule;

Profile::Models::MapKeyProfile MapKeyParser::GetAppModel(const Models::KeyProfile& profile) {
    if (!profile.TurboModule || !profile.MapModule || !profile.ToggleModule) {
        throw Architecture::Basic::InvalidOperationException(profile.KeyName + " lacks one of its modules");
    }
    Profile::Models::MapKeyProfile key;
    const MapModule& map = *profile.MapModule;
    if (map.MapEnable) {
        for (const std::int32_t code : {map.MapValue1, map.MapValue2, map.MapValue3}) {
            // Skipping empty slots closes gaps: codes 5, 0, 7 give two names, and the second is
            // written back to slot 2.
            if (code != 0) key.mapKeys.push_back(KeyNames::CodeToName(code));
        }
    }
    key.toggleOnPress = profile.ToggleModule->ToggleEnable;
    // One number carries both fields, so the stored speed is dropped while turbo is disabled.
    key.turbo = profile.TurboModule->TurboEnable ? profile.TurboModule->TurboSpeed : 0;
    return key;
}

std::shared_ptr<Models::KeyProfile> MapKeyParser::GetDeviceModel(const Profile::Models::MapKeyProfile& key) {
    auto profile = std::make_shared<Models::KeyProfile>();

    // Padding a copy leaves the caller's list unchanged and makes names[0] to names[2] valid even
    // when no key was given.
    std::vector<std::string> names = key.mapKeys;
    while (names.size() < static_cast<std::size_t>(MAP_KEY_LENGTH)) names.emplace_back("Self");
    auto map = std::make_shared<MapModule>();
    // Tests the caller's list because the padded one is never empty.
    map->MapEnable = !key.mapKeys.empty();
    map->MapValue1 = KeyNames::NameToCode(names[0]);
    map->MapValue2 = KeyNames::NameToCode(names[1]);
    map->MapValue3 = KeyNames::NameToCode(names[2]);

    auto turbo = std::make_shared<TurboModule>();
    turbo->TurboEnable = key.turbo > 0;
    turbo->TurboSpeed = key.turbo;

    auto toggle = std::make_shared<ToggleModule>();
    toggle->ToggleEnable = key.toggleOnPress;

    profile->TurboModule = std::move(turbo);
    profile->MapModule = std::move(map);
    profile->ToggleModule = std::move(toggle);
    return profile;
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
