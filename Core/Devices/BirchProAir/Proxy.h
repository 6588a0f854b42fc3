#pragma once

#include "Core/Devices/ProfileProxy.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Devices::BirchProAir {

// The BirchProAir controller, and the base of the Birch, RowanLite, RowanLitePlus and
// Maple proxies. Its game profiles are the base template's; its light profile is a
// 21-byte image deep in the controller's light slot, shown to the page as the light
// parser's model. The end of an update from the mode's package tells the page whether
// the controller needs calibrating.
class Proxy : public ProfileProxy {
public:
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports);

    // The model's catalogue entry, built at the catalogue's first use.
    static const Models::DeviceConfig& DeviceConfig();
    // The entry's product type. The whole family starts and ends under it, whichever
    // model's entry the proxy serves.
    static constexpr std::string_view FamilyProductType = "BirchProAir";

protected:
    // For the models that also read the reports of old firmware.
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports, std::unique_ptr<InputReportParser> oldFirmwareParser);
    // For the models whose profile template differs from the family's.
    Proxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
          const Models::ModeConfig& mode, const ProxyPorts& ports, Template profileTemplate,
          std::unique_ptr<InputReportParser> oldFirmwareParser);

    // The family's template: the light image at ProfileLightOffset of slot 32.
    static Template FamilyTemplate();

    // Whether the controller's firmware is older than the mode's calibration version, or
    // the BirchProAir entry's when the mode has none; never without a version.
    virtual bool IsNeedToCalibrate() const;

    std::optional<bool> NeedToCalibrateAfterUpdate() const override { return IsNeedToCalibrate(); }
    std::string CurrentProfileLine(std::int32_t heldIndex, std::int32_t currentIndex) const override;
};

}  // namespace Dravin::Devices::BirchProAir
