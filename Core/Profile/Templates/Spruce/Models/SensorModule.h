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
// curve and its mapping, which is a MotionMapModule held as a stick map.
class SensorModule final : public ReversibleModel<SensorModule> {
public:
    SensorModule() = default;
    explicit SensorModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    std::int32_t ActivateBehavior = 0;
    std::int32_t ActivateKey = 0;
    std::int32_t ActivateAxis = 0;
    std::shared_ptr<SubModules::DeadModule> DeadModule;
    std::shared_ptr<SubModules::LinearModule> LinearModule;
    std::shared_ptr<SubModules::StickMapModule> StickMapModule;

    static constexpr auto Layout() {
        return Codec::Fields(
            Codec::Strict("ActivateBehavior", &SensorModule::ActivateBehavior),
            Codec::Strict("ActivateKey", &SensorModule::ActivateKey),
            Codec::Strict("ActivateAxis", &SensorModule::ActivateAxis),
            Codec::Module("DeadModule", &SensorModule::DeadModule),
            Codec::Module("LinearModule", &SensorModule::LinearModule),
            Codec::Module<SubModules::MotionMapModule>("StickMapModule", &SensorModule::StickMapModule));
    }
};
static_assert(SensorModule::GetPacketLength() == 34);

}  // namespace Dravin::Profile::Templates::Spruce::Models
