#pragma once

#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Dravin::Devices::RowanPro {

// The RowanPro controller: twelve editions, each wired and through its dongle. Its profiles
// are the base template's; the light profile goes to the page as its image.
class Proxy : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();

    // A RowanPro mode: the maker's vendor id, the RowanPro key names and labels, no
    // default mapping.
    static Models::ModeConfig CreateMode(Models::ConnectionType connectionType, std::int32_t productId,
                                         std::int32_t xinputProductId, std::string themeFolder,
                                         Models::ImageType coverType, std::string minimumVersion,
                                         Models::ModeConfig::FirmwareCallback firmware);
    // Wired, on the controller package; with a must-update version the callback also sets
    // mustUpdate below it.
    static Models::ModeConfig CreateWiredMode(std::int32_t productId, std::int32_t xinputProductId,
                                              std::string themeFolder,
                                              std::shared_ptr<const Models::FirmwareInfo> package,
                                              Models::ImageType coverType, std::string minimumVersion,
                                              std::optional<std::string> mustUpdateVersion);
    // Through the dongle, on the dongle package; `clearMustUpdate` clears the dongle
    // package's mustUpdate first.
    static Models::ModeConfig CreateWirelessMode(std::int32_t productId, std::int32_t xinputProductId,
                                                 std::string themeFolder,
                                                 std::shared_ptr<const Models::FirmwareInfo> donglePackage,
                                                 Models::ImageType coverType, std::string minimumVersion,
                                                 bool clearMustUpdate);
};

}  // namespace Dravin::Devices::RowanPro
