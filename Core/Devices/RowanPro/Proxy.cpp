/*
 * Assembles the parts a RowanPro proxy works with and hands them to ProfileProxy, which the
 * constructor leaves to do the rest. Game profiles go through a parser, while the light profile's
 * image serves directly as the page's model.
 */
#include "Core/Devices/RowanPro/Proxy.h"

#include "Core/Devices/BasicProfileSlot.h"
#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Core/Devices/RawLightSlot.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Commander.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"

#include <utility>

namespace Dravin::Devices::RowanPro {

namespace {

ProfileProxy::Template rowanProTemplate() {
    namespace Spruce = Profile::Templates::Spruce;
    // Designated initializers must follow the order in which Template declares its members, and
    // members left out keep their defaults. The template is built anew for each proxy, because its
    // unique_ptr parts cannot be shared.
    return {
        .Logs = {.Name = "RowanPro"},
        .Commander = std::make_unique<const Spruce::Commander>(),
        .Basic =
            std::make_unique<const BasicProfileSlot<Spruce::BasicProfileInfo, Spruce::Parsers::BasicProfileParser>>(),
        .Light = std::make_unique<const RawLightSlot<Spruce::RgbProfileInfo>>(),
        .StateParser = std::make_unique<Services::GamepadStateParseService>(),
        .StartupHeartbeat = true};
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, rowanProTemplate()) {}

}  // namespace Dravin::Devices::RowanPro
