/*
 * Puts together the parts that make the common ProfileProxy a BirchPro: commander, basic and light
 * slots, report parser and log settings. The constructor adds no behaviour of its own; what
 * differs from other models lies in the template it passes on.
 */
#include "Core/Devices/BirchPro/Proxy.h"

#include "Core/Devices/BasicProfileSlot.h"
#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Core/Devices/ParsedLightSlot.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/Commander.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"

#include <utility>

namespace Dravin::Devices::BirchPro {

namespace {

// Makes new parts on each call, because the template owns them through unique pointers and each
// proxy takes its own set.
ProfileProxy::Template birchProTemplate() {
    namespace Birch = Profile::Templates::BirchPro;
    // Birch here is the alias for the BirchPro profile templates, not the Birch device namespace.
    // The named fields must stay in the order Template declares them.
    return {.Logs = {.Name = "BirchPro", .SaveWrite = true},
            .Commander = std::make_unique<const Birch::Commander>(),
            .Basic =
                std::make_unique<const BasicProfileSlot<Birch::BasicProfileInfo, Birch::Parsers::BasicProfileParser>>(),
            .Light = std::make_unique<const ParsedLightSlot<Birch::RgbProfileInfo, Birch::Parsers::RgbProfileParser,
                                                            Birch::Models::LightProfileModel>>(),
            .StateParser = std::make_unique<Services::GamepadStateParseService>(),
            .StartupHeartbeat = true};
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, birchProTemplate()) {}

}  // namespace Dravin::Devices::BirchPro
