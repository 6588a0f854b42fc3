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
// response curve, its own modules interleaved with the inherited ones. The dead zone's
// module is the template's: 5 bytes here, 9 in the 0..1000 set.
template <typename Dead>
class TriggerKeyProfileOf final : public ReversibleModel<TriggerKeyProfileOf<Dead>, KeyProfile> {
    using Base = ReversibleModel<TriggerKeyProfileOf<Dead>, KeyProfile>;

public:
    TriggerKeyProfileOf() = default;
    TriggerKeyProfileOf(std::string name, ReversibleBaseModel::Bytes data)
        : Base(ReversibleBaseModel::KeepData{}, std::move(data)) {
        this->Parse();
        this->KeyName = std::move(name);
    }

    std::shared_ptr<Dead> DeadModule;
    std::shared_ptr<SubModules::QuickTriggerModule> QuickTriggerModule;
    std::shared_ptr<SubModules::LinearModule> LinearModule;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Module("TurboModule", &TriggerKeyProfileOf::TurboModule),
                             Codec::Module("DeadModule", &TriggerKeyProfileOf::DeadModule),
                             Codec::Module("MapModule", &TriggerKeyProfileOf::MapModule),
                             Codec::Module("ToggleModule", &TriggerKeyProfileOf::ToggleModule),
                             Codec::Module("QuickTriggerModule", &TriggerKeyProfileOf::QuickTriggerModule),
                             Codec::Module("LinearModule", &TriggerKeyProfileOf::LinearModule));
    }
};

using TriggerKeyProfile = TriggerKeyProfileOf<SubModules::DeadModule>;
static_assert(TriggerKeyProfile::GetPacketLength() == 28);

}  // namespace Dravin::Profile::Templates::Spruce::Models
