#pragma once

#include "Core/Architecture/Logger/LogEvent.h"
#include "Core/Architecture/Logger/LogEventLevel.h"
#include "Core/Devices/DeviceProxy.h"
#include "Core/Services/AppService.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/UnobservedFailures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {

// One script call as the page receives it.
struct PageCall {
    std::string function;         // "sendFromBackend" or "dispatch"
    nlohmann::ordered_json args;  // the arguments as a JSON array
    std::string Action() const { return args.empty() || !args[0].is_string() ? "" : args[0].get<std::string>(); }
};

// The keys of a JSON object, in order.
inline std::vector<std::string> JsonKeys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Keeps the UI thread busy from its making until Release (or its end), so the page takes
// no call meanwhile.
class UiHold {
public:
    UiHold() = default;
    ~UiHold() { Release(); }
    UiHold(const UiHold&) = delete;
    UiHold& operator=(const UiHold&) = delete;
    void Release();

private:
    friend class DiscoveryTest;
    std::promise<void> release_;
    bool released_ = false;
};

// The application's device side as the program runs it: the process hub with its real
// services, the host page over a recording browser, greeted once so discovery runs, and
// the window focused; per test, simulated controllers in pump mode on the process's
// manual clock and a captured log. The hub, the page and the clock live as long as the
// test program, as in the program; each test leaves no controller connected.
class DiscoveryTest : public ::testing::Test {
protected:
    using Controller = std::shared_ptr<Simulator::Controllers::SimulatedController>;
    using Level = Architecture::Logger::LogEventLevel;

    DiscoveryTest();
    ~DiscoveryTest() override;

    static Services::AppService& Hub() { return Services::AppService::Instance(); }
    static Services::DeviceProxyMap& Proxies() { return Hub().DeviceService()->DeviceProxies(); }

    // A controller of the simulator's `model`, plugged in, its arrival handled.
    Controller Plug(std::string_view model);
    // A controller of `model` not plugged in yet, for a test to prepare its memory, state
    // or faults first; PlugIn plugs it in, its arrival handled.
    Controller Unplugged(std::string_view model);
    void PlugIn(const Controller& controller);
    // Moves the clock on, tick by tick, until the controller's proxy has read its profiles;
    // fails the test when that takes more than ten seconds.
    void AdvanceUntilLoaded(const Controller& controller);
    // A controller plugged in and loaded.
    Controller PlugLoaded(std::string_view model);
    // A controller plugged in with the shipped factory images in its memory, changed by
    // `prepare` when given, and loaded: the page's models of those hold every value (the
    // simulator's own pattern holds values no page model keeps, so a save of it rewrites
    // them).
    Controller PlugShippedLoaded(std::string_view model,
                                 const std::function<void(Simulator::Controllers::ControllerState&)>& prepare = {});
    // Reports an arrival of `device` as the accessory component would.
    void ReportArrival(std::shared_ptr<Platform::Accessory::D4XDevice> device);
    void Unplug(const Controller& controller);

    // Moves the clock, runs everything that falls due and lets the page calls reach the
    // browser.
    void Advance(std::chrono::nanoseconds span);
    // Moves the clock on one queue tick at a time, the page taking its calls after each, so
    // that work which waits for the page goes on within the span.
    void AdvanceByTicks(std::chrono::nanoseconds span);
    // Moves the clock only: whatever waits for the page goes on waiting.
    void AdvanceClock(std::chrono::nanoseconds span);
    // Lets the UI thread take turn after turn until `condition` holds, for work that goes on
    // in a chain of turns (the sends an arrival kept); false after five seconds.
    bool DrainUntil(const std::function<bool()>& condition);
    // Returns once the UI thread is held.
    std::unique_ptr<UiHold> HoldUiThread();
    // A page message through the bridge, waited for.
    void Deliver(const std::string& json);
    // A page request for one controller ("commonReq").
    void Request(const std::string& requestType, std::uint32_t instanceId, const nlohmann::ordered_json& payload = {});

    std::vector<PageCall> Calls() const;
    // The calls of one action, in order.
    std::vector<PageCall> Calls(std::string_view action) const;
    void ClearCalls() const;

    std::vector<std::string> LogLines(Level level) const;
    std::vector<Architecture::Logger::LogEvent> LogEvents() const { return log_.Events(); }
    // The bytes each controller has received, in order.
    static std::vector<std::vector<std::uint8_t>> Received(const Controller& controller);
    // The two-byte heartbeats among them.
    static std::vector<std::vector<std::uint8_t>> Heartbeats(const Controller& controller);

    // How many timers wait on the process's clock.
    static std::size_t PendingTimers();

private:
    // Builds what lives as long as the program, once; true.
    static bool StartProcess();

protected:

    // First: the clock, the hub and the page exist before the simulator takes the clock.
    const bool processReady_ = StartProcess();
    CapturedLog log_{CapturedLog::Options{.Logger = {.MinimumLevel = Level::Debug}, .InstallNow = false}};
    UnobservedFailures failures_;
    // How many failures the test provokes; the rig checks the count at its end.
    std::size_t expectedFailures_ = 0;
    Simulator::Controllers::Simulator simulator_{Simulator::Controllers::Delivery::Pump};
    std::vector<Controller> plugged_;
};

}  // namespace Dravin::Testing
