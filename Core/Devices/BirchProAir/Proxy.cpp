#include "Core/Devices/BirchProAir/Proxy.h"

#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Devices/BasicProfileSlot.h"
#include "Core/Devices/Input/BirchProAir/GamepadStateParseService.h"
#include "Core/Devices/ParsedLightSlot.h"
#include "Core/Devices/VersionCheck.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Commander.h"
#include "Core/Profile/Templates/BirchProAir/Models/BirchProAirLightProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"

#include <fmt/format.h>

#include <utility>

namespace Dravin::Devices::BirchProAir {

namespace {

// The page's light profile, as the light slot reads it.
struct BirchProAirLightPage {
    static std::shared_ptr<const Profile::Templates::BirchProAir::Models::BirchProAirLightProfileModel> FromPageJson(
        const nlohmann::ordered_json& profile) {
        using Model = Profile::Templates::BirchProAir::Models::BirchProAirLightProfileModel;
        return std::make_shared<Model>(Architecture::Basic::JsonMapper::FromJson<Model>(profile));
    }
};

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : Proxy(std::move(device), config, mode, ports, nullptr) {}

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports, std::unique_ptr<InputReportParser> oldFirmwareParser)
    : Proxy(std::move(device), config, mode, ports, FamilyTemplate(), std::move(oldFirmwareParser)) {}

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports, Template profileTemplate,
             std::unique_ptr<InputReportParser> oldFirmwareParser)
    : ProfileProxy(std::move(device), config, mode, ports, std::string(FamilyProductType),
                   std::make_unique<GamepadStateParseService>(), std::move(profileTemplate), false,
                   std::move(oldFirmwareParser)) {}

ProfileProxy::Template Proxy::FamilyTemplate() {
    namespace Air = Profile::Templates::BirchProAir;
    auto commander = std::make_unique<const Air::Commander>();
    const auto lightOffset = commander->ProfileLightOffset();
    return {std::move(commander),
            std::make_unique<const BasicProfileSlot<Profile::Templates::Spruce::BasicProfileInfo,
                                                    Air::Parsers::BasicProfileParser>>(),
            std::make_unique<const ParsedLightSlot<Air::BirchProAirRgbProfileInfo, Air::Parsers::RgbProfileParser,
                                                   BirchProAirLightPage>>(),
            lightOffset};
}

bool Proxy::IsNeedToCalibrate() const {
    const std::string& version =
        ModeConfig().CalibrationVersion.empty() ? DeviceConfig().CalibrationVersion : ModeConfig().CalibrationVersion;
    if (version.empty()) return false;
    return VersionCheck::IsNeedToUpgrade(GetDeviceState().firmwareVersion, version);
}

std::string Proxy::CurrentProfileLine(std::int32_t heldIndex, std::int32_t) const {
    return fmt::format("Current profile index: {0}", heldIndex);
}

}  // namespace Dravin::Devices::BirchProAir
