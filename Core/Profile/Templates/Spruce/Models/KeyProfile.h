/*
 * Joins three small modules into the 7-byte record of one button and attaches a name that the
 * caller supplies. It is left open for derivation, so there are two ways to construct it: one
 * parses here, the other leaves parsing to the derived class.
 */
#pragma once

#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/MapModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/ToggleModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/TurboModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models {

// The settings of one button: turbo, mapping and toggle.
class KeyProfile : public ReversibleModel<KeyProfile> {
public:
    KeyProfile() = default;
    // A virtual call made here stays with KeyProfile, even while a derived object is being built.
    // A class with a longer layout therefore uses the protected constructor and parses in its own
    // body.
    KeyProfile(std::string name, Bytes data) : ReversibleModel(KeepData{}, std::move(data)) {
        Parse();
        KeyName = std::move(name);
    }

    // The key's name; not stored in the image.
    std::string KeyName;
    std::shared_ptr<SubModules::TurboModule> TurboModule;
    std::shared_ptr<SubModules::MapModule> MapModule;
    std::shared_ptr<SubModules::ToggleModule> ToggleModule;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Module("TurboModule", &KeyProfile::TurboModule),
                             Codec::Module("MapModule", &KeyProfile::MapModule),
                             Codec::Module("ToggleModule", &KeyProfile::ToggleModule));
    }

protected:
    // For TriggerKeyProfile, which parses with its own layout.
    KeyProfile(KeepData tag, Bytes data) : ReversibleModel(tag, std::move(data)) {}
};
// MapModule takes 4 of the 7 bytes, leaving 3 for turbo and toggle together.
static_assert(KeyProfile::GetPacketLength() == 7);

}  // namespace Dravin::Profile::Templates::Spruce::Models
