#include "Core/Devices/CedarPro/Proxy.h"

#include "Core/Devices/BasicProfileSlot.h"
#include "Core/Devices/Input/CedarPro/GamepadStateParseService.h"
#include "Core/Devices/ParsedLightSlot.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Commander.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"

#include <fmt/format.h>

#include <utility>

namespace Dravin::Devices::CedarPro {

namespace {

ProfileProxy::Template cedarProTemplate() {
    namespace Cedar = Profile::Templates::CedarPro;
    return {std::make_unique<const Cedar::Commander>(),
            std::make_unique<const BasicProfileSlot<Cedar::BasicProfileInfo, Cedar::Parsers::BasicProfileParser>>(),
            std::make_unique<const ParsedLightSlot<Cedar::RgbProfileInfo, Cedar::Parsers::RgbProfileParser,
                                                   Cedar::Models::PageLightProfile>>()};
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, "CedarPro", std::make_unique<GamepadStateParseService>(),
                   cedarProTemplate(), false) {}

std::string Proxy::CurrentProfileLine(std::int32_t, std::int32_t currentIndex) const {
    return fmt::format("Current profile index: {0}", currentIndex);
}

}  // namespace Dravin::Devices::CedarPro
