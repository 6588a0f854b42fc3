#pragma once

#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/ProfileNameField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/AudioModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/ExtendModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/MotorModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/ShiftModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models {

// The profile's name (UTF-8, zero-padded) and its controller-wide settings.
class BasicModule final : public ReversibleModel<BasicModule> {
public:
    static constexpr std::int32_t PROFILE_NAME_PACKET_LENGTH = 32;

    BasicModule() = default;
    explicit BasicModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    // The name field as last read or written.
    Bytes CustomData;
    std::string ProfileName;
    std::shared_ptr<SubModules::MotorModule> MotorModule;
    std::shared_ptr<SubModules::AudioModule> AudioModule;
    std::shared_ptr<SubModules::ShiftModule> ShiftModule;
    std::shared_ptr<SubModules::ExtendModule> ExtendModule;

    static constexpr auto Layout() {
        return Codec::Fields(
            Codec::ProfileName(&BasicModule::CustomData, &BasicModule::ProfileName, PROFILE_NAME_PACKET_LENGTH),
            Codec::Module("MotorModule", &BasicModule::MotorModule),
            Codec::Module("AudioModule", &BasicModule::AudioModule),
            Codec::Module("ShiftModule", &BasicModule::ShiftModule),
            Codec::Module("ExtendModule", &BasicModule::ExtendModule));
    }
};
static_assert(BasicModule::GetPacketLength() == 64);

}  // namespace Dravin::Profile::Templates::Spruce::Models
