/*
 * Sets up the CedarPro controller as a ProfileProxy that is told apart by a bundle of parts: log
 * settings, a commander, a slot each for the basic and the light profile, and an input report
 * parser. The constructor builds the bundle and hands it to the base together with the device, its
 * catalogue entry, the mode and the ports.
 */
#include "Core/Devices/CedarPro/Proxy.h"

#include "Core/Devices/BasicProfileSlot.h"
#include "Core/Devices/CedarPro/GamepadStateParseService.h"
#include "Core/Devices/ParsedLightSlot.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Commander.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"

#include <utility>

namespace Dravin::Devices::CedarPro {

namespace {

// Called once for each proxy built, so no two controllers share a commander, slot or parser.
ProfileProxy::Template cedarProTemplate() {
    namespace Cedar = Profile::Templates::CedarPro;
    // Designated initialisers must follow the order in which Template declares its members.
    return {.Logs = {.Name = "CedarPro", .CurrentProfile = ProfileProxy::CurrentProfileLog::NewIndex},
            .Commander = std::make_unique<const Cedar::Commander>(),
            .Basic =
                std::make_unique<const BasicProfileSlot<Cedar::BasicProfileInfo, Cedar::Parsers::BasicProfileParser>>(),
            .Light = std::make_unique<const ParsedLightSlot<Cedar::RgbProfileInfo, Cedar::Parsers::RgbProfileParser,
                                                            Cedar::Models::PageLightProfile>>(),
            .StateParser = std::make_unique<GamepadStateParseService>()};
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, cedarProTemplate()) {}

}  // namespace Dravin::Devices::CedarPro
