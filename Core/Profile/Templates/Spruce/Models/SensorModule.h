#pragma once

#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/LinearModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/MotionMapModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/StickMapModule.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models {

// One motion-sensor mapping (aiming or tilt): how it is activated, its dead zone, its
// curve and its mapping, which is a `Motion` module held as a stick map. Dead zone and
// motion map are the template's: 5 and 13 bytes here, 9 and 14 in the 0..1000 set.
template <typename Dead, typename Motion>
class SensorModuleOf final : public ReversibleModel<SensorModuleOf<Dead, Motion>> {
    using Base = ReversibleModel<SensorModuleOf<Dead, Motion>>;

public:
    SensorModuleOf() = default;
    explicit SensorModuleOf(ReversibleBaseModel::Bytes data) : Base(ReversibleBaseModel::KeepData{}, std::move(data)) {
        this->Parse();
    }

    std::int32_t ActivateBehavior = 0;
    std::int32_t ActivateKey = 0;
    std::int32_t ActivateAxis = 0;
    std::shared_ptr<Dead> DeadModule;
    std::shared_ptr<SubModules::LinearModule> LinearModule;
    std::shared_ptr<SubModules::StickMapModule> StickMapModule;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Strict("ActivateBehavior", &SensorModuleOf::ActivateBehavior),
                             Codec::Strict("ActivateKey", &SensorModuleOf::ActivateKey),
                             Codec::Strict("ActivateAxis", &SensorModuleOf::ActivateAxis),
                             Codec::Module("DeadModule", &SensorModuleOf::DeadModule),
                             Codec::Module("LinearModule", &SensorModuleOf::LinearModule),
                             Codec::Module<Motion>("StickMapModule", &SensorModuleOf::StickMapModule));
    }
};

using SensorModule = SensorModuleOf<SubModules::DeadModule, SubModules::MotionMapModule>;
static_assert(SensorModule::GetPacketLength() == 34);

}  // namespace Dravin::Profile::Templates::Spruce::Models
