/*
 * Describes the 64-byte block that opens with the profile name and continues with the motor,
 * audio, shift and extended settings. The block is a template over the last part, so a controller
 * with another extended layout reuses the rest unchanged. Parsing starts in the constructor and
 * walks Layout from top to bottom.
 */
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

// The profile's name (UTF-8, zero-padded) and its controller-wide settings; the layout
// of those settings (`Extend`) is the template's.
template <typename Extend>
class BasicModuleOf final : public ReversibleModel<BasicModuleOf<Extend>> {
    using Base = ReversibleModel<BasicModuleOf<Extend>>;

public:
    // A limit in bytes, not characters: ten characters of three UTF-8 bytes each already take 30
    // of the 32.
    static constexpr std::int32_t PROFILE_NAME_PACKET_LENGTH = 32;

    BasicModuleOf() = default;
    explicit BasicModuleOf(ReversibleBaseModel::Bytes data) : Base(ReversibleBaseModel::KeepData{}, std::move(data)) {
        this->Parse();
    }

    // The name field as last read or written.
    ReversibleBaseModel::Bytes CustomData;
    std::string ProfileName;
    // This pointer and the three after it are null in a default-constructed object, so check them
    // before use.
    std::shared_ptr<SubModules::MotorModule> MotorModule;
    std::shared_ptr<SubModules::AudioModule> AudioModule;
    std::shared_ptr<SubModules::ShiftModule> ShiftModule;
    std::shared_ptr<Extend> ExtendModule;

    static constexpr auto Layout() {
        return Codec::Fields(
            Codec::ProfileName(&BasicModuleOf::CustomData, &BasicModuleOf::ProfileName, PROFILE_NAME_PACKET_LENGTH),
            Codec::Module("MotorModule", &BasicModuleOf::MotorModule),
            Codec::Module("AudioModule", &BasicModuleOf::AudioModule),
            Codec::Module("ShiftModule", &BasicModuleOf::ShiftModule),
            Codec::Module("ExtendModule", &BasicModuleOf::ExtendModule));
    }
};

using BasicModule = BasicModuleOf<SubModules::ExtendModule>;
// The name takes 32 bytes, AudioModule 5 and ExtendModule 19, which leaves 8 for the motor and
// shift modules together. CustomData and ProfileName share the name's 32 bytes and count once.
static_assert(BasicModule::GetPacketLength() == 64);

}  // namespace Dravin::Profile::Templates::Spruce::Models
