#pragma once

#include "Core/Profile/Models/MapKeyProfile.h"
#include "Core/Profile/Templates/Spruce/Models/KeyProfile.h"

#include <cstdint>
#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// What one key does: turbo, up to three mapped keys, toggle.
class MapKeyParser {
public:
    static constexpr std::int32_t MAP_KEY_LENGTH = 3;

    // The mapped keys without their empty (0) codes, none while mapping is off; turbo 0
    // while it is off. A trigger profile is read as the key profile it is.
    static Profile::Models::MapKeyProfile GetAppModel(const Models::KeyProfile& profile);
    // A key profile without a key name: the names padded with "Self" to three (further
    // names ignored), mapping on when any name was given, turbo on when above 0.
    static std::shared_ptr<Models::KeyProfile> GetDeviceModel(const Profile::Models::MapKeyProfile& key);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
