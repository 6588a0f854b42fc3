// How input reports keep their pace when the host holds the controller's thread up, and
// the unpaced mode that goes as fast as the host takes them.

#include "Simulator/Controllers/ControllerDump.h"
#include "Simulator/Controllers/Scenario.h"
#include "SimulatorRig.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <vector>

using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Simulator::Controllers::ControllerDump;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::FindControllerModel;
using Dravin::Simulator::Controllers::Scenario;
using Dravin::Simulator::Controllers::Simulator;
using Dravin::Testing::PumpedController;
using Dravin::Testing::TempFolder;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {

// The virtual times at which the host got each input report; `onReport` runs inside the
// handler, with the report's number from 1.
class ReportClock {
public:
    // The handler captures `this`, so a clock must stay in place for as long as reports can
    // arrive. Messages with another first byte than 0xE0 are passed over and get no number.
    ReportClock(PumpedController& rig, std::function<void(std::size_t)> onReport = {}) : rig_(rig) {
        rig.device->MessageBReceived.Add(
            [this, onReport = std::move(onReport)](const std::shared_ptr<D4XDevice>&,
                                                   const std::vector<std::uint8_t>& message) {
                if (message.empty() || message[0] != 0xE0) return;
                // The time is noted before `onReport` runs, so a callback that holds the thread
                // cannot shift the time of its own report: the third report below stays at 30
                // although its handler ends at 75.
                times.push_back(std::chrono::duration_cast<milliseconds>(rig_.time.Timers().Now()).count());
                if (onReport) onReport(times.size());
            });
    }
    std::vector<long long> times;

private:
    PumpedController& rig_;
};

TEST(InputPacing, ReportTimesPassedWhileTheHandlerIsHeldAreCountedAsMissedAndNeverMadeUp) {
    PumpedController rig;
    // The third report's handler keeps the controller's thread for 45 ms.
    ReportClock clock(rig, [&rig](std::size_t report) {
        if (report == 3) rig.time.Timers().Hold(milliseconds{45});
    });
    rig.controller->StartInputReports(milliseconds{10});
    // Reports go out at 10, 20 and 30; the hold inside the third then carries the virtual clock on
    // to 75, past four more due times.
    rig.time.Timers().Advance(milliseconds{30});
    EXPECT_EQ(clock.times, (std::vector<long long>{10, 20, 30}));

    // The report due at 40 goes late, as the thread is free again; 50, 60 and 70 are lost.
    rig.Pump();
    EXPECT_EQ(clock.times.back(), 75);
    // Due during the hold were 40, 50, 60 and 70. One of the four goes out late at 75, which
    // leaves three to be counted.
    EXPECT_EQ(rig.controller->MissedInputReports(), 3u);

    // Then the schedule goes on where it stands: no burst to catch up.
    rig.time.Timers().Advance(milliseconds{50});
    // The advance runs from 75 to 125. The next report comes at 80, five after the late one,
    // because due times stay multiples of the period and are not counted from the last delivery.
    EXPECT_EQ(clock.times, (std::vector<long long>{10, 20, 30, 75, 80, 90, 100, 110, 120}));
    EXPECT_EQ(rig.controller->MissedInputReports(), 3u);

    TempFolder folder;
    ControllerDump(folder.Path() / "dump.json", "pad").Write(*rig.controller);
    std::ifstream dump(folder.Path() / "dump.json");
    EXPECT_EQ(nlohmann::json::parse(dump).at("missedInputReports"), 3);
}

TEST(InputPacing, APeriodOfNoWholeMillisecondsKeepsItsRate) {
    PumpedController rig;
    ReportClock clock(rig);
    // The division leaves 3,333,333 ns, and 300 such periods end at 999,999,900 ns, just inside
    // the second. A period cut to 3 ms would give 333 reports instead.
    rig.controller->StartInputReports(nanoseconds{std::chrono::seconds{1}} / 300);
    rig.time.Timers().Advance(std::chrono::seconds{1});
    EXPECT_EQ(clock.times.size(), 300u);
    EXPECT_EQ(rig.controller->MissedInputReports(), 0u);
}

TEST(InputPacing, UnpacedReportsFollowEachOtherAsSoonAsTheHostHasTakenOne) {
    PumpedController rig;
    std::vector<std::uint8_t> sticks;
    rig.device->MessageBReceived.Add([&](const std::shared_ptr<D4XDevice>&, const std::vector<std::uint8_t>& message) {
        sticks.push_back(message[1]);
        // A handler stops them, or they would never end in one advance.
        if (sticks.size() == 5) rig.controller->StopInputReports();
    });
    rig.controller->StartUnpacedInputReports();
    // Nothing advances the clock here, so all five reports must come out of this one pump at
    // virtual time zero.
    rig.Pump();
    ASSERT_EQ(sticks.size(), 5u);
    EXPECT_NE(sticks[0], sticks[1]) << "each report is a new frame";
    EXPECT_EQ(rig.time.Timers().Now(), nanoseconds::zero());
    EXPECT_EQ(rig.controller->MissedInputReports(), 0u);
    // The stop has to last: time passing afterwards must not bring a sixth report.
    rig.time.Timers().Advance(milliseconds{100});
    EXPECT_EQ(sticks.size(), 5u);
}

TEST(InputPacing, AScenarioAsksForUnpacedInputByName) {
    const auto scenario = Scenario::Parse(nlohmann::json::parse(
        R"({"controllers": [{"model": "RowanPro", "inputRate": "unpaced"}, {"model": "Maple", "inputRate": 250}]})"));
    EXPECT_TRUE(scenario.Controllers[0].UnpacedInput);
    EXPECT_FALSE(scenario.Controllers[1].UnpacedInput);
    EXPECT_EQ(scenario.Controllers[1].InputRate, 250u);
    try {
        Scenario::Parse(nlohmann::json::parse(R"({"controllers": [{"model": "RowanPro", "inputRate": "fast"}]})"));
        FAIL() << "a rate of \"fast\" was taken";
    } catch (const Dravin::Simulator::Controllers::ScenarioError& e) {
        EXPECT_STREQ(e.what(), "controllers[0].inputRate: expected a number up to 1000 or \"unpaced\"");
    }
}

}  // namespace

// Three stretches of reports are compared: 10 to 30 with no handler, 40 to 70 with one, 80 and 90
// after its removal. Only the middle four may count, though reports are due throughout.
TEST(InputPacing, OnlyReportsHandedOverWhileTheHostListensCountAsHeard) {
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    const auto controller = simulator.AddController(FindControllerModel("RowanPro"));
    simulator.Plug(controller);
    controller->StartInputReports(milliseconds{10});
    time.Timers().Advance(milliseconds{30});
    EXPECT_EQ(controller->HeardInputReports(), 0u);

    std::size_t seen = 0;
    const auto device = controller->Device();
    // The token is kept so that the handler can be taken off again while the controller goes on
    // reporting.
    const auto token =
        device->MessageBReceived.Add([&seen](const std::shared_ptr<D4XDevice>&,
                                             const std::vector<std::uint8_t>& message) { seen += message[0] == 0xE0; });
    time.Timers().Advance(milliseconds{40});
    device->MessageBReceived.Remove(token);
    time.Timers().Advance(milliseconds{20});
    EXPECT_EQ(seen, 4u);
    EXPECT_EQ(controller->HeardInputReports(), 4u);

    TempFolder folder;
    ControllerDump(folder.Path() / "dump.json", "pad").Write(*controller);
    std::ifstream dump(folder.Path() / "dump.json");
    // The dump must show the same four as the controller's own count.
    EXPECT_EQ(nlohmann::json::parse(dump).at("inputReportsHeard"), 4);
}
