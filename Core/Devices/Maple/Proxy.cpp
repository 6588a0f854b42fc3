#include "Core/Devices/Maple/Proxy.h"

#include "Core/Architecture/Logger/Log.h"
#include "Core/Devices/BasicProfileSlot.h"
#include "Core/Devices/Input/XBoxXControllerKeyParser.h"
#include "Core/Devices/LightState.h"
#include "Core/Devices/RawLightSlot.h"
#include "Core/Devices/RequestPayload.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Profile/DeviceMessage.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Maple/Commander.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/CommandType.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"

#include <array>
#include <utility>

namespace Dravin::Devices::Maple {

using Architecture::Logger::Log;

namespace {

ProfileProxy::Template mapleTemplate() {
    namespace Spruce = Profile::Templates::Spruce;
    return {std::make_unique<const Profile::Templates::Maple::Commander>(),
            std::make_unique<const BasicProfileSlot<Spruce::BasicProfileInfo,
                                                    Profile::Templates::BirchProAir::Parsers::BasicProfileParser>>(),
            std::make_unique<const RawLightSlot<Spruce::RgbProfileInfo>>()};
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : OldFirmwareProxy(std::move(device), config, mode, ports, std::make_unique<XBoxXControllerKeyParser>(), mapleTemplate()) {}

void Proxy::LoadStartupProfiles() {
    for (const auto profile : {ProfileNumber::Profile1, ProfileNumber::Profile2, ProfileNumber::Profile3,
                               ProfileNumber::Profile4, ProfileNumber::ProfileLight, ProfileNumber::ProfileShift}) {
        LoadProfile(profile);
    }
}

void Proxy::setLightStatus(Object payload) {
    const auto state = RequestPayload::Read<LightState>(payload);
    if (!state) {
        Log::Warning("Invalid light state payload.");
        return;
    }
    const std::array<std::uint8_t, 3> status{
        static_cast<std::uint8_t>(Profile::Templates::Spruce::CommandType::ReadRGBStatus),
        static_cast<std::uint8_t>(state->isPlaying ? 1 : 0), static_cast<std::uint8_t>(state->frameIndex & 0xFF)};
    Profile::CommandQueue::Instance().Add(Device(), Profile::DeviceMessage::ImmediateWithoutAck(MESSAGE_ID, status));
}

}  // namespace Dravin::Devices::Maple
