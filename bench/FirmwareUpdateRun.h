#pragma once

// What the benchmarks of a whole firmware update share: the build tree as the install
// folder, the log in memory, a wired RowanPro's update through the firmware-update service,
// and the wait for the controller's return.

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogLineFormatter.h"
#include "Core/Architecture/Logger/StructuredLogger.h"
#include "Core/Services/FirmwareUpdateService.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/SimulatedController.h"
#include "fixtures/MemorySink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Dravin::Bench {

// The wired RowanPro's package, as its mode in Core/Devices/RowanPro/ProxyConfig.cpp names it.
inline constexpr const char* WiredRowanProPackage = R"(FirmwarePackages\RowanPro\PCWireless\WB_PQ4203_DV_V999_Key.ufw)";
// That package's version, as the catalogue and the controller's application tell it.
inline constexpr const char* WiredRowanProPackageVersion = "9.9.9";
// The version the sample package tool writes into that package's images.
inline constexpr const char* WiredRowanProFlashedVersion = "0999";

// The packages are found under the build tree, as under the installed program's folder; set
// before anything reads the folder.
inline const bool BuildTreeIsInstallFolder = [] { return setenv("DRAVIN_INSTALL_DIR", DRAVIN_BUILD_TREE, 1) == 0; }();

inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// The log in memory, for the figures' warnings and errors.
inline std::shared_ptr<Testing::MemorySink> UpdateLog() {
    static const auto sink = [] {
        auto memory = std::make_shared<Testing::MemorySink>();
        using Architecture::Logger::StructuredLogger;
        Architecture::Logger::Log::SetLogger(std::make_shared<StructuredLogger>(
            StructuredLogger::Settings{.MinimumLevel = Architecture::Logger::LogEventLevel::Debug, .Sink = memory}));
        return memory;
    }();
    return sink;
}

// The lines of `level` and above logged after the first `from` events.
inline std::string LoggedSince(std::size_t from, Architecture::Logger::LogEventLevel level,
                               std::size_t* count = nullptr) {
    const auto events = UpdateLog()->Events();
    std::string lines;
    std::size_t found = 0;
    for (std::size_t at = from; at < events.size(); ++at) {
        if (events[at].Level < level) continue;
        ++found;
        Architecture::Logger::LogLineFormatter::Format(events[at], lines);
    }
    if (count != nullptr) *count = found;
    return lines;
}

// Waits until the controller is connected again under an id other than `before`.
inline std::shared_ptr<Platform::Accessory::D4XDevice> WaitForReturn(
    const Simulator::Controllers::SimulatedController& controller, std::uint32_t before,
    std::chrono::steady_clock::duration timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (auto device = controller.Device(); device && device->InstanceId() != before) return device;
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
    return nullptr;
}

struct UpdateRun {
    bool Updated = false;
    // From the service's call to its answer.
    std::chrono::steady_clock::duration Took{};
};

// FirmwareUpdateService::Update of `controller`'s device, a wired RowanPro, with its mode's
// package: the package read and loaded, the upgrade, the library's reset of the controller, its
// removal and its return, whose versions the bench reports as the returned controller's proxy
// would.
inline UpdateRun UpdateWiredRowanPro(const Simulator::Controllers::SimulatedController& controller) {
    const auto device = controller.Device();
    auto& service = Services::FirmwareUpdateService::Instance();
    // The controller's proxy hears the progress; without discovery the bench stands in.
    const auto progressTo = std::to_string(device->InstanceId());
    Architecture::Event::EventBus::Subscribe<Architecture::Event::Object>(
        "updateProgressChanged",
        [](const Architecture::Event::Object&) { return Architecture::Async::Task<>::CompletedTask(); }, progressTo);
    const auto start = std::chrono::steady_clock::now();
    auto reservation = service.Reserve(device->InstanceId());
    UpdateRun run;
    std::thread backReported([&controller, &service, before = device->InstanceId()] {
        if (const auto back = WaitForReturn(controller, before, std::chrono::seconds{90})) {
            service.VersionsRead(*back, WiredRowanProPackageVersion, "");
        }
    });
    run.Updated = service
                      .Update(std::move(reservation), device, WiredRowanProPackage, Models::UpdateType::TripleUBoot,
                              {WiredRowanProPackageVersion, false})
                      .Get();
    run.Took = std::chrono::steady_clock::now() - start;
    backReported.join();
    Architecture::Event::EventBus::Unsubscribe("updateProgressChanged", progressTo);
    return run;
}

}  // namespace Dravin::Bench
