#pragma once

#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/KeyProfile.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/LinearModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/QuickTriggerModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models {

// An analogue trigger or pedal: a key profile with a dead zone, a hair trigger and a
// response curve, its own modules interleaved with the inherited ones.
class TriggerKeyProfile final : public ReversibleModel<TriggerKeyProfile, KeyProfile> {
public:
    TriggerKeyProfile() = default;
    TriggerKeyProfile(std::string name, Bytes data) : ReversibleModel(KeepData{}, std::move(data)) {
        Parse();
        KeyName = std::move(name);
    }

    std::shared_ptr<SubModules::DeadModule> DeadModule;
    std::shared_ptr<SubModules::QuickTriggerModule> QuickTriggerModule;
    std::shared_ptr<SubModules::LinearModule> LinearModule;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Module("TurboModule", &TriggerKeyProfile::TurboModule),
                             Codec::Module("DeadModule", &TriggerKeyProfile::DeadModule),
                             Codec::Module("MapModule", &TriggerKeyProfile::MapModule),
                             Codec::Module("ToggleModule", &TriggerKeyProfile::ToggleModule),
                             Codec::Module("QuickTriggerModule", &TriggerKeyProfile::QuickTriggerModule),
                             Codec::Module("LinearModule", &TriggerKeyProfile::LinearModule));
    }
};
static_assert(TriggerKeyProfile::GetPacketLength() == 28);

}  // namespace Dravin::Profile::Templates::Spruce::Models
