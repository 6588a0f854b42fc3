#include "Core/Devices/BirchPro/Proxy.h"

#include "Core/Architecture/Basic/BitConverter.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Devices/BasicProfileSlot.h"
#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Core/Devices/ParsedLightSlot.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/Commander.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"

#include <fmt/format.h>

#include <utility>

namespace Dravin::Devices::BirchPro {

namespace {

ProfileProxy::Template birchProTemplate() {
    namespace Birch = Profile::Templates::BirchPro;
    return {std::make_unique<const Birch::Commander>(),
            std::make_unique<const BasicProfileSlot<Birch::BasicProfileInfo, Birch::Parsers::BasicProfileParser>>(),
            std::make_unique<const ParsedLightSlot<Birch::RgbProfileInfo, Birch::Parsers::RgbProfileParser,
                                                   Birch::Models::LightProfileModel>>()};
}

}  // namespace

Proxy::Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
             const Models::ModeConfig& mode, const ProxyPorts& ports)
    : ProfileProxy(std::move(device), config, mode, ports, "BirchPro", std::make_unique<Services::GamepadStateParseService>(),
                   birchProTemplate(), true) {}

void Proxy::OnSaveWrite(const Profile::CompareInfo& changed) {
    Architecture::Logger::Log::Debug(fmt::format("Write Profile start from {0}, len: {1}, data: {2}", changed.Offset,
                                                 changed.Bytes.size(),
                                                 Architecture::Basic::BitConverter::ToString(changed.Bytes)));
}

}  // namespace Dravin::Devices::BirchPro
