#pragma once

#include "Core/Devices/Catalogue/CatalogueRows.h"
#include "Core/Devices/Catalogue/Configuration.h"
#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/PackageRow.h"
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
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Testing {

// The catalogue entry of a model, by its product type.
inline const Models::DeviceConfig& CatalogueModel(std::string_view productType) {
    for (const Models::DeviceConfig& config : Devices::Catalogue::Configuration::DeviceConfigs()) {
        if (config.ProductType == productType) return config;
    }
    throw std::invalid_argument("no catalogue model " + std::string(productType));
}

// The mode rows of the model, in their order.
inline std::vector<Devices::Catalogue::ModeRow> ModeRowsOf(const Devices::Catalogue::ModelRow& model) {
    std::vector<Devices::Catalogue::ModeRow> rows;
    for (const auto& row : Devices::Catalogue::CatalogueRows::Modes()) {
        if (row.Model == model.ProductType) rows.push_back(row);
    }
    return rows;
}

// The model's package row of that key; null for none.
inline const Devices::PackageRow* PackageRowOf(const Devices::Catalogue::ModelRow& model, std::string_view key) {
    if (!model.Proxy.Packages) return nullptr;
    for (const Devices::PackageRow& row : model.Proxy.Packages()) {
        if (row.Key == key) return &row;
    }
    return nullptr;
}

// Simulated controllers in pump mode, each with a proxy whose firmware callbacks can be
// called. The proxy is the bare unsupported-controller one, given the catalogue model and
// mode under test: the callbacks read only its state and its device.
class CatalogueRig {
public:
    CatalogueRig() : simulator_(Simulator::Controllers::Delivery::Pump) {}

    // A plugged controller of the model, showing the product id of its mode `mode`: the
    // simulator's controller of the model's name, or for a model it does not play a bare
    // one that only shows its ids.
    std::shared_ptr<Platform::Accessory::D4XDevice> Controller(
        const Models::DeviceConfig& config, const Models::ModeConfig& mode,
        const std::function<void(Simulator::Controllers::ControllerState&)>& setup = {}) {
        auto controller = simulator_.AddController(controllerModel(config));
        controller->SetProductId(static_cast<std::uint16_t>(mode.Pid));
        if (setup) controller->Update(setup);
        simulator_.Plug(controller);
        return controller->Device();
    }

    // A plugged controller of the model, showing the product id of its mode `modeIndex`,
    // changed by `setup` before it is plugged in; firmware and dongle versions as the
    // proxy's state gives them.
    std::shared_ptr<Devices::DeviceProxy> Plug(
        std::string_view productType, std::size_t modeIndex, std::string firmwareVersion,
        std::string dongleVersion = "1.0.0",
        const std::function<void(Simulator::Controllers::ControllerState&)>& setup = {}) {
        const Models::DeviceConfig& config = CatalogueModel(productType);
        const Models::ModeConfig& mode = config.Modes.at(modeIndex);
        auto proxy = std::make_shared<Devices::Unsupported::ProxyUnsupported>(Controller(config, mode, setup), config,
                                                                              mode, IdleDevicePorts::Ports());
        proxy->UpdateDeviceState([&](Devices::DeviceState& state) {
            state.firmwareVersion = std::move(firmwareVersion);
            state.dongleVersion = std::move(dongleVersion);
        });
        return proxy;
    }

private:
    const Simulator::Controllers::ControllerModel& controllerModel(const Models::DeviceConfig& config) {
        for (const auto& model : Simulator::Controllers::ControllerModels()) {
            if (model.Name == config.ProductType) return model;
        }
        return bareModels_.emplace_back(
            Simulator::Controllers::ControllerModel{.Name = config.ProductType, .FirmwareDigits = "0100"});
    }

    ManualTimeScope time_;
    // Before the simulator: its controllers keep their models.
    std::deque<Simulator::Controllers::ControllerModel> bareModels_;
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
