#include "Core/Devices/RowanLitePlus/Proxy.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/JsonPayload.h"
#include "Core/Devices/BirchProAir/Family.h"
#include "Core/Devices/RowanLitePlus/SampleLightProfile.h"
#include "Core/Profile/DeviceMessage.h"
#include "Core/Profile/Models/SampleProfileModel.h"
#include "Core/Profile/Templates/Spruce/CommandType.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Dravin::Devices::RowanLitePlus {

using Architecture::Basic::JsonMapper;
using Architecture::Basic::JsonPayload;
using Profile::Templates::Spruce::CommandType;

namespace {

constexpr std::uint8_t sleepSlot = static_cast<std::uint8_t>(ProfileProxy::ProfileNumber::ProfileLight);
constexpr std::int32_t sleepOffset = 503;

// Read or write of the one sleep byte; a write carries `value`.
std::vector<std::uint8_t> sleepCommand(CommandType command, std::optional<std::uint8_t> value = std::nullopt) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(command), sleepSlot,
                                    static_cast<std::uint8_t>(sleepOffset >> 8),
                                    static_cast<std::uint8_t>(sleepOffset & 0xFF), 1};
    if (value) bytes.push_back(*value);
    return bytes;
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, BirchProAirFamily::WithUnreadLight()) {}

void Proxy::LoadStartupProfiles() {
    LoadLightProfile();
    ProfileProxy::LoadStartupProfiles();
}

void Proxy::LoadLightProfile() {
    Queue().Add(Device(), Profile::DeviceMessage::Build(MESSAGE_ID, sleepCommand(CommandType::ReadProfile)));
}

std::int32_t Proxy::SleepTime() const {
    std::int32_t value = 0;
    WithStateLock([&] { value = sleepTime_; });
    return value;
}

void Proxy::OnDeviceMessage(const std::vector<std::uint8_t>& data) {
    if (ResolveLightProfile(data)) return;
    ProfileProxy::OnDeviceMessage(data);
}

bool Proxy::ResolveLightProfile(const std::vector<std::uint8_t>& data) {
    const Packet packet(data);
    if (packet.CommandId != CommandType::ReadProfileAck || packet.ProfileIndex != sleepSlot ||
        packet.Offset() != sleepOffset || packet.PacketLength != 1 || packet.ExtraData.empty()) {
        return false;
    }
    auto profile = std::make_shared<SampleLightProfile>();
    profile->ProfileId = ToString(ProfileNumber::ProfileLight);
    profile->ProfileIndex = sleepSlot;
    profile->SleepTime = packet.ExtraData.front();
    WithStateLock([&](DeviceState&, ProfileList& profiles) {
        sleepTime_ = profile->SleepTime;
        // A repeated answer replaces the profile: the page shows one light profile.
        const auto kept = std::ranges::find_if(
            profiles, [](const auto& p) { return std::dynamic_pointer_cast<const SampleLightProfile>(p) != nullptr; });
        if (kept != profiles.end()) {
            *kept = profile;
        } else {
            profiles.push_back(profile);
        }
    });
    Queue().ReceiveMessage(Device(), data);
    return true;
}

void Proxy::SaveProfile(Object payload) {
    const auto json = JsonPayload::Json(payload);
    if (json.is_null()) {
        throw Architecture::Basic::ArgumentException("The request saveProfile came without a profile", "payload");
    }
    const auto sample = JsonMapper::FromJson<Profile::Models::SampleProfileModel>(json);
    if (sample.ProfileIndex != sleepSlot) {
        ProfileProxy::SaveProfile(std::move(payload));
        return;
    }
    // Nothing is compared: the page's value is written as it comes.
    const auto light = JsonMapper::FromJson<SampleLightProfile>(json);
    Queue().Add(Device(), Profile::DeviceMessage::Build(
                              MESSAGE_ID, sleepCommand(CommandType::WriteProfile,
                                                       static_cast<std::uint8_t>(light.SleepTime & 0xFF))));
}

}  // namespace Dravin::Devices::RowanLitePlus
