#pragma once

#include "Core/Devices/ModelProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Dravin::Devices::BirchProAir {

// The BirchProAir controller, and the base of the Birch, RowanLite, RowanLitePlus and
// Maple proxies.
class Proxy : public ModelProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();
    // The entry's product type. The whole family starts and ends under it, whichever
    // model's entry the proxy serves.
    static constexpr std::string_view FamilyProductType = "BirchProAir";

protected:
    // For the models that also read the reports of old firmware.
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, std::unique_ptr<InputReportParser> oldFirmwareParser);
};

}  // namespace Dravin::Devices::BirchProAir
