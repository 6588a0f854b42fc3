#pragma once

#include "Core/Devices/Catalogue/Configuration.h"
#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/Unsupported/ProxyUnsupported.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/ModeConfig.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/IdleDevicePorts.h"
#include "fixtures/ManualTimerService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Dravin::Testing {

// The catalogue entry of a model, by its product type.
inline const Models::DeviceConfig& CatalogueModel(std::string_view productType) {
    for (const Models::DeviceConfig& config : Devices::Catalogue::Configuration::DeviceConfigs()) {
        if (config.ProductType == productType) return config;
    }
    throw std::invalid_argument("no catalogue model " + std::string(productType));
}

// Simulated controllers in pump mode, each with a proxy whose firmware callbacks can be
// called. The proxy is the bare unsupported-controller one, given the catalogue model and
// mode under test: the callbacks read only its state and its device.
class CatalogueRig {
public:
    CatalogueRig() : simulator_(Simulator::Controllers::Delivery::Pump) {}

    // A plugged controller of the model, showing the product id of its mode `modeIndex`,
    // changed by `setup` before it is plugged in; firmware and dongle versions as the
    // proxy's state gives them.
    std::shared_ptr<Devices::DeviceProxy> Plug(
        std::string_view productType, std::size_t modeIndex, std::string firmwareVersion,
        std::string dongleVersion = "1.0.0",
        const std::function<void(Simulator::Controllers::ControllerState&)>& setup = {}) {
        const Models::DeviceConfig& config = CatalogueModel(productType);
        const Models::ModeConfig& mode = config.Modes.at(modeIndex);
        auto controller = simulator_.AddController(Simulator::Controllers::FindControllerModel(productType));
        controller->SetProductId(static_cast<std::uint16_t>(mode.Pid));
        if (setup) controller->Update(setup);
        simulator_.Plug(controller);
        auto proxy = std::make_shared<Devices::Unsupported::ProxyUnsupported>(controller->Device(), config, mode,
                                                                              IdleDevicePorts::Ports());
        proxy->UpdateDeviceState([&](Devices::DeviceState& state) {
            state.firmwareVersion = std::move(firmwareVersion);
            state.dongleVersion = std::move(dongleVersion);
        });
        return proxy;
    }

private:
    ManualTimeScope time_;
    Simulator::Controllers::Simulator simulator_;
};

// The mode's package for the proxy; fails the test when the mode has no callback.
inline std::shared_ptr<Models::FirmwareInfo> PackageFor(const Devices::DeviceProxy& proxy) {
    const auto& callback = proxy.ModeConfig().GetFirmware;
    if (!callback) {
        ADD_FAILURE() << "the mode has no firmware callback";
        return nullptr;
    }
    return callback(proxy);
}

}  // namespace Dravin::Testing
