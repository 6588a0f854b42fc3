#pragma once

#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/FactoryImages.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/ManualTimerService.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Testing {

// One plugged simulated controller in pump mode, with every message it sends recorded.
class PumpedController {
public:
    explicit PumpedController(std::string_view model = "RowanPro", Simulator::Controllers::FactoryImages images = {})
        : simulator(Simulator::Controllers::Delivery::Pump, std::move(images)),
          controller(simulator.AddController(Simulator::Controllers::FindControllerModel(model))) {
        simulator.Plug(controller);
        device = controller->Device();
        device->MessageBReceived.Add([this](const std::shared_ptr<Platform::Accessory::D4XDevice>&,
                                            const std::vector<std::uint8_t>& message) {
            std::lock_guard lock(mutex_);
            received_.push_back(message);
        });
    }

    void Send(std::vector<std::uint8_t> message, std::uint8_t type = 15) { device->SendMessage(message, type); }

    // Runs what is due now, on this thread.
    void Pump() { time.Timers().Advance({}); }

    // The messages received so far, and forgets them.
    std::vector<std::vector<std::uint8_t>> Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(received_, {});
    }

    ManualTimeScope time;
    Simulator::Controllers::Simulator simulator;
    std::shared_ptr<Simulator::Controllers::SimulatedController> controller;
    std::shared_ptr<Platform::Accessory::D4XDevice> device;

private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> received_;
};

// `bytes` followed by zeros up to 60.
inline std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes) {
    bytes.resize(60, 0);
    return bytes;
}

}  // namespace Dravin::Testing
