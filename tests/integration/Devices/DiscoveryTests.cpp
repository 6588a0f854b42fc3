/*
 * Follows a controller from its arrival to its removal, through the proxy registry, the command
 * queue, the log and the page. A test sets faults, views or ids on a simulated controller first,
 * plugs it in, moves the fixture's clock, and then checks the recorded page calls and log lines.
 * The order matters: what is set after the plug-in cannot change how the arrival was judged. Page
 * calls and log lines pile up in the fixture, so tests with several rows clear the calls between
 * them, and log checks start from a remembered place where older lines could match.
 */
#include "DiscoveryRig.h"

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Profile/CommandQueue.h"
#include "Core/Services/DeviceService.h"
#include "Platform/Accessory/D4XDeviceException.h"
#include "Simulator/Controllers/ControllerFaults.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Architecture::Async::Task;
using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Platform::Accessory::D4XDevice;
using Platform::Accessory::D4XDeviceIdentity;
using Platform::Accessory::GameControllerViews;
using Services::DeviceService;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A second object for a connected controller, as an accessory component that reported an
// arrival twice would hand over. Its version may be read; nothing may be sent through it.
class UnusedLink final : public Platform::Accessory::ID4XDeviceLink {
public:
    // Throwing, rather than ignoring the bytes, turns a stray send into an exception with its own
    // text.
    void SendMessage(std::span<const std::uint8_t>, std::uint8_t) override {
        throw std::logic_error("a refused arrival's device object was sent to");
    }
    Platform::Accessory::GameControllerVersionInfo FirmwareVersionInfo() const override { return {}; }
    Platform::Accessory::GameControllerVersionInfo HardwareVersionInfo() const override {
        return FirmwareVersionInfo();
    }
};

// The copy takes over the instance id, ids and views of the live device but has a link of its own.
// The two therefore differ as pointers while they share the id under which a proxy is looked up.
std::shared_ptr<D4XDevice> SecondObjectOf(const D4XDevice& device) {
    return std::make_shared<D4XDevice>(
        D4XDeviceIdentity{device.InstanceId(), device.HardwareVendorId(), device.HardwareProductId(), device.Views()},
        std::make_shared<UnusedLink>());
}

// The id a page call is about: the removal's number or the payload's "deviceId".
std::string AboutId(const PageCall& call) {
    // The empty string equals no id in text form, so a caller that filters by id drops such calls.
    if (call.args.size() < 2) return "";
    const auto& payload = call.args[1];
    // The contains check has to come first, because operator[] on a const object needs the key to
    // exist. A bare number falls through as the payload itself, so a removal's 1 and a payload's
    // "deviceId": "1" both end as "1".
    const auto& id = payload.is_object() && payload.contains("deviceId") ? payload["deviceId"] : payload;
    if (id.is_number()) return std::to_string(id.get<std::uint32_t>());
    return id.is_string() ? id.get<std::string>() : "";
}

std::vector<std::uint32_t> RemovedIds(const std::vector<PageCall>& calls) {
    std::vector<std::uint32_t> ids;
    // Strict on purpose of the checks that use it: at throws when the argument is missing, and get
    // throws when the id is a string instead of a number.
    for (const auto& call : calls) ids.push_back(call.args.at(1).get<std::uint32_t>());
    return ids;
}

TEST_F(DiscoveryTest, AnArrivingControllerIsStartedKeptAndShownToThePageWithItsDeviceModel) {
    // Unanswered, so that the version answer cannot change the state the page was shown.
    const auto controller = Unplugged("RowanPro");
    controller->SetFaults({.NeverAnswer = true});
    PlugIn(controller);

    const auto proxy = Proxies().Find(1);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->Device(), controller->Device());
    const auto added = Calls("setDevice");
    ASSERT_THAT(added, SizeIs(1));
    EXPECT_EQ(added[0].function, "dispatch");
    EXPECT_EQ(added[0].args.at(1), proxy->GetDeviceModel());
    // The id is text in this payload, whereas removeDeviceById carries it as a number.
    EXPECT_EQ(added[0].args[1]["deviceId"], "1");
    EXPECT_EQ(added[0].args[1]["productType"], "RowanPro");
    EXPECT_EQ(added[0].args[1]["isLoading"], true);
    EXPECT_EQ(added[0].args[1]["config"]["unsupported"], false);
    EXPECT_THAT(LogLines(Level::Information),
                ::testing::Contains("D4XDeviceAdded(1), isSupported: True, HWID: 0x3A7F/0x1101"));
    EXPECT_THAT(LogLines(Level::Debug), ::testing::Not(::testing::Contains("Unsupport device connected, skip")));
}

TEST_F(DiscoveryTest, ARecognisedButUnsupportedControllerReachesThePageMarkedUnsupported) {
    Plug("Unsupported");

    const auto added = Calls("setDevice");
    ASSERT_THAT(added, SizeIs(1));
    const auto& model = added[0].args.at(1);
    // The payload has two loading flags, and they differ here: the outer one is true, the one
    // inside state is false.
    EXPECT_EQ(model["config"]["unsupported"], true);
    EXPECT_EQ(model["isLoading"], true);
    EXPECT_EQ(model["state"]["isLoading"], false);
    // Being marked unsupported does not keep a controller out of the registry. That sets it apart
    // from a product id that is not in the catalogue, which gets no proxy at all.
    EXPECT_EQ(Proxies().Count(), 1u);
}

// Two conditions decide separately. The logged isSupported follows the product id, while a proxy
// also needs at least one view. The "no view" row shows them apart: it is logged as supported, yet
// it gets no proxy and no page call.
TEST_F(DiscoveryTest, OnlyCatalogueControllersWithAControllerViewGetAProxy) {
    struct Case {
        std::string name;
        GameControllerViews views;
        std::uint16_t productId;
        std::string added;
        bool kept;
    };
    const std::vector<Case> cases{
        {"gamepad", {.Gamepad = true}, 0x1101, "isSupported: True, HWID: 0x3A7F/0x1101", true},
        {"racing wheel", {.RacingWheel = true}, 0x1101, "isSupported: True, HWID: 0x3A7F/0x1101", true},
        {"arcade stick", {.ArcadeStick = true}, 0x1101, "isSupported: True, HWID: 0x3A7F/0x1101", true},
        {"flight stick", {.FlightStick = true}, 0x1101, "isSupported: True, HWID: 0x3A7F/0x1101", true},
        {"no view", {}, 0x1101, "isSupported: True, HWID: 0x3A7F/0x1101", false},
        {"not in the catalogue", {.Gamepad = true}, 0x7A0B, "isSupported: False, HWID: 0x3A7F/0x7A0B", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = simulator_.AddController(Simulator::Controllers::FindControllerModel("RowanPro"));
        // Views and product id are set before the plug-in because the arrival is judged by them.
        controller->SetViews(c.views);
        controller->SetProductId(c.productId);
        simulator_.Plug(controller);
        plugged_.push_back(controller);
        Advance(1ms);
        // The rows share one fixture and a new arrival gets a new id, so the id is read from the
        // device instead of being assumed to be 1.
        const std::uint32_t id = controller->Device()->InstanceId();

        EXPECT_THAT(LogLines(Level::Information),
                    ::testing::Contains("D4XDeviceAdded(" + std::to_string(id) + "), " + c.added));
        EXPECT_EQ(Proxies().Find(id) != nullptr, c.kept);
        EXPECT_THAT(Calls("setDevice"), SizeIs(c.kept ? 1 : 0));
        if (!c.kept) {
            // Other watchers of the controller (the XInput watch) may log in between.
            const auto events = LogEvents();
            // The search runs from the newest event backwards, so the range from rbegin to the
            // match holds just what was logged after this row's arrival. A skip line left by an
            // earlier row lies outside it and cannot satisfy the check.
            const auto added = std::find_if(events.rbegin(), events.rend(), [&](const auto& e) {
                return e.Message.starts_with("D4XDeviceAdded(" + std::to_string(id) + ")");
            });
            // Fatal, because with no match the range below would be the entire log, where an
            // earlier row's skip line could pass for this one's.
            ASSERT_NE(added, events.rend());
            EXPECT_TRUE(std::any_of(events.rbegin(), added, [](const auto& e) {
                return e.Message == "Unsupport device connected, skip" && e.Level == Level::Debug;
            }));
        }

        // The next row counts its setDevice calls from zero, so neither the controller nor its
        // calls may be left over.
        Unplug(controller);
        ClearCalls();
    }
}

TEST(DeviceServiceIsRealController, TheExcludedHardwareIdsAreNoControllersWhateverViewsTheyShow) {
    struct Case {
        std::uint16_t vendorId;
        std::uint16_t productId;
        GameControllerViews views;
        bool real;
    };
    // With each of the four views set, a false result in the first three rows can come from the
    // pair of ids alone.
    const GameControllerViews all{.Gamepad = true, .RacingWheel = true, .ArcadeStick = true, .FlightStick = true};
    const std::vector<Case> cases{
        {0x24C6, 0xF000, all, false},
        {0x045E, 0xC2D1, all, false},
        {0x20D6, 0xA01A, all, false},
        // Only the pairs: each id with another's partner is a controller.
        {0x24C6, 0xC2D1, all, true},
        {0x045E, 0xF000, all, true},
        {0x20D6, 0xA01B, all, true},
        {0x3A7F, 0x1101, {.FlightStick = true}, true},
        {0x3A7F, 0x1101, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.vendorId << "/" << c.productId);
        // The device is built by hand and its link throws on a send, so the answer has to come
        // without a message to the controller.
        const D4XDevice device(D4XDeviceIdentity{7, c.vendorId, c.productId, c.views}, std::make_shared<UnusedLink>());
        EXPECT_EQ(DeviceService::IsRealController(device), c.real);
    }
}

TEST_F(DiscoveryTest, UnpluggingDisposesTheProxyOnceAndTellsThePageTwice) {
    const auto controller = Plug("RowanPro");
    const auto proxy = Proxies().Find(1);
    ASSERT_NE(proxy, nullptr);
    // Where in the log each removal was published.
    std::vector<std::size_t> publishedAt;
    const auto token = EventBus::SubscribeNotification<std::uint32_t>(EType::DeviceRemoved, [&](const std::uint32_t&) {
        // The size of the log stands for the moment of publication, since a line already written
        // has a smaller index. A warning at index 7 makes the size at least 8, and the final
        // comparison, 7 < 8, holds.
        publishedAt.push_back(LogEvents().size());
        return Task<>::CompletedTask();
    });
    // Separates the lines of the arrival from those of the removal, which start at this index.
    const auto before = LogEvents().size();

    Unplug(controller);
    // The handler holds publishedAt by reference, so it must be unsubscribed before the test
    // returns.
    EventBus::UnsubscribeNotification(EType::DeviceRemoved, token);

    // One unplug leads to two publications of DeviceRemoved, and the page is told for both.
    EXPECT_THAT(RemovedIds(Calls("removeDeviceById")), ElementsAre(1u, 1u));
    EXPECT_EQ(Proxies().Count(), 0u);
    EXPECT_EQ(Profile::CommandQueue::Instance().DeviceQueue(1), nullptr);
    const auto events = LogEvents();
    std::vector<std::string> lines;
    for (auto i = before; i < events.size(); ++i) lines.push_back(events[i].Message);
    // Turns a place among the removal's lines into an index of the entire log, to be comparable
    // with publishedAt. With before at 10, the third new line gives 2 + 10 = 12.
    const auto position = [&](const std::string& line) {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin()) + before;
    };
    const auto disposals = std::count_if(lines.begin(), lines.end(),
                                         [](const std::string& line) { return line.ends_with("proxy disposed"); });
    // Two publications must not mean two disposals; the count is taken over the removal's lines
    // alone.
    EXPECT_EQ(disposals, 1);
    EXPECT_THAT(lines, ::testing::Contains("D4XDevice_D4XDeviceRemoved(1), HWID: 0x3A7F/0x1101"));
    EXPECT_THAT(lines, ::testing::Contains("CommandQueue_D4XDeviceRemoved(1)"));
    // The accessory's line, the disposal, the queue's warning, then both publications.
    const auto removedLine = position("D4XDevice_D4XDeviceRemoved(1), HWID: 0x3A7F/0x1101");
    const auto warning = position("CommandQueue_D4XDeviceRemoved(1)");
    EXPECT_EQ(events[warning].Level, Level::Warning);
    EXPECT_LT(removedLine, warning);
    ASSERT_THAT(publishedAt, SizeIs(2));
    EXPECT_LT(warning, publishedAt[0]);
}

TEST_F(DiscoveryTest, ASendThatFindsTheControllerGoneRemovesItOnceAndTheUnplugTwiceMore) {
    const auto controller = PlugLoaded("RowanPro");
    // Taken before the fault is set. The same number is expected at the end, so neither the failed
    // send nor a later heartbeat may count as received.
    const auto received = controller->ReceivedCount();
    controller->SetFaults({.SendFails = Simulator::Controllers::SendFailure::NotConnected});

    // The heartbeat's send fails on the heartbeat's own tick.
    Advance(Devices::DeviceProxy::HeartbeatInterval);

    // The failed send alone accounts for one removal. The unplug at the end adds its usual two,
    // although the proxy is already gone, which makes three.
    EXPECT_THAT(RemovedIds(Calls("removeDeviceById")), ElementsAre(1u));
    EXPECT_EQ(Proxies().Count(), 0u);
    EXPECT_THAT(LogLines(Level::Warning), ::testing::Contains("CommandQueue_D4XDeviceRemoved(1)"));
    EXPECT_THAT(LogLines(Level::Error), ::testing::Contains(HasSubstr("The device is not connected: ")));
    // This line belongs to the accessory's own removal event, which has not happened yet: the
    // controller is still plugged in.
    EXPECT_THAT(LogLines(Level::Information),
                ::testing::Not(::testing::Contains(HasSubstr("D4XDevice_D4XDeviceRemoved"))));
    // The disposed proxy's heartbeat is over, though the controller takes messages again.
    controller->SetFaults({});
    Advance(Devices::DeviceProxy::HeartbeatInterval * 3);
    EXPECT_EQ(controller->ReceivedCount(), received);

    Unplug(controller);
    EXPECT_THAT(RemovedIds(Calls("removeDeviceById")), ElementsAre(1u, 1u, 1u));
}

TEST_F(DiscoveryTest, ThePageHearsOfAControllerBeforeAnythingItsArrivalSent) {
    struct Case {
        std::string name;
        std::string model;
        std::function<void(const Controller&)> prepare;
        // Compared as a prefix, so further actions about the same controller may follow.
        std::vector<std::string> firstActions;
    };
    const std::vector<Case> cases{
        {"found gone at the start-up message",
         "RowanPro",
         [](const Controller& c) { c->SetFaults({.SendFails = Simulator::Controllers::SendFailure::NotConnected}); },
         {"setDevice", "removeDeviceById"}},
        {"old firmware, whose properties go out during the arrival",
         "Maple",
         [](const Controller& c) {
             // These digits are version 1.5.4, which is old enough for Maple that its properties
             // are sent without waiting for loading to end.
             c->Update([](Simulator::Controllers::ControllerState& state) { state.FirmwareDigits = "0154"; });
         },
         {"setDevice", "updateDeviceProperties"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto controller = Unplugged(c.model);
        c.prepare(controller);
        PlugIn(controller);
        Advance(10ms);

        const auto id = std::to_string(controller->Device()->InstanceId());
        std::vector<std::string> actions;
        // The predicate can run more than once, so it rebuilds the list each time; without the
        // clear, the same calls would be counted again.
        DrainUntil([&] {
            actions.clear();
            for (const auto& call : Calls()) {
                if (AboutId(call) == id) actions.push_back(call.Action());
            }
            return actions.size() >= c.firstActions.size();
        });
        // Fatal, because the iterator range below would run past the end of a shorter list.
        ASSERT_GE(actions.size(), c.firstActions.size());
        EXPECT_EQ(std::vector(actions.begin(), actions.begin() + c.firstActions.size()), c.firstActions);
        Unplug(controller);
        ClearCalls();
    }
}

TEST_F(DiscoveryTest, NoArrivalOrRemovalWaitsOnItsThreadForThePage) {
    // Held before the plug-in, so that the arrival, the failed send and the unplug all have to get
    // by without the page.
    auto hold = HoldUiThread();
    const auto controller = simulator_.AddController(Simulator::Controllers::FindControllerModel("RowanPro"));
    simulator_.Plug(controller);
    plugged_.push_back(controller);
    AdvanceClock(1ms);
    ASSERT_NE(Proxies().Find(1), nullptr) << "the arrival ran up to its publication";
    // A send that finds the controller gone, on the heartbeat's tick, then the unplug.
    Proxies().Find(1)->UpdateDeviceState([](Devices::DeviceState& state) { state.isLoading = false; });
    // With loading cleared by hand the next heartbeat goes out, as a controller that is still
    // loading gets none. This fault then makes that send fail and removes the proxy.
    controller->SetFaults({.SendFails = Simulator::Controllers::SendFailure::NotConnected});
    AdvanceClock(Devices::DeviceProxy::HeartbeatInterval);
    EXPECT_EQ(Proxies().Count(), 0u);
    simulator_.Unplug(controller);
    AdvanceClock(1ms);
    EXPECT_THAT(LogLines(Level::Information), ::testing::Contains(HasSubstr("D4XDevice_D4XDeviceRemoved(1)")));
    EXPECT_THAT(Calls(), IsEmpty()) << "the page is held";

    hold->Release();
    Advance(1ms);
    // Three are due: one from the failed send and two from the unplug. They were published during
    // the hold and reach the page after the release.
    DrainUntil([&] { return Calls("removeDeviceById").size() >= 3; });
    EXPECT_THAT(Calls("setDevice"), SizeIs(1));
    EXPECT_THAT(RemovedIds(Calls("removeDeviceById")), ElementsAre(1u, 1u, 1u));
}

TEST_F(DiscoveryTest, ASecondArrivalUnderALiveIdIsNeitherKeptNorToldAndLeavesNoTimer) {
    // Unanswered, so that its loading tells the page nothing meanwhile.
    const auto controller = Unplugged("RowanPro");
    controller->SetFaults({.NeverAnswer = true});
    PlugIn(controller);
    const auto first = Proxies().Find(1);
    ClearCalls();
    // Counted with the first proxy already running, so a timer started for the refused arrival and
    // left behind would raise the number.
    const auto timers = PendingTimers();

    ReportArrival(SecondObjectOf(*controller->Device()));
    expectedFailures_ = 1;

    EXPECT_EQ(Proxies().Find(1), first);
    EXPECT_EQ(Proxies().Count(), 1u);
    EXPECT_THAT(Calls(), IsEmpty());
    EXPECT_EQ(PendingTimers(), timers);
    // The refusal comes out as one reported failure and not as an error line; the log is checked
    // for errors at the end.
    ASSERT_THAT(failures_.Messages(), SizeIs(1));
    EXPECT_THAT(failures_.Messages()[0], HasSubstr("already has a handler"));
    // The first proxy still takes its requests.
    Request("setTestingInfo", 1, {{"isTesting", false}});
    EXPECT_THAT(LogLines(Level::Error), IsEmpty());
}

TEST_F(DiscoveryTest, AReenumeratedControllerComesBackWithANewProxy) {
    const auto controller = Plug("RowanPro");
    const auto first = Proxies().Find(1);
    ClearCalls();

    // The controller stays away for 500 ms. After the first 1 ms just the removal has happened;
    // 500 ms later, at 501 ms, it is back under id 2.
    simulator_.Reenumerate(controller, 500ms);
    Advance(1ms);
    EXPECT_THAT(RemovedIds(Calls("removeDeviceById")), ElementsAre(1u, 1u));
    EXPECT_EQ(Proxies().Count(), 0u);

    Advance(500ms);
    const auto added = Calls("setDevice");
    ASSERT_THAT(added, SizeIs(1));
    EXPECT_EQ(added[0].args.at(1)["deviceId"], "2");
    const auto second = Proxies().Find(2);
    ASSERT_NE(second, nullptr);
    // The test still owns the first proxy, so its address cannot have been reused and a different
    // pointer means a different proxy.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Device(), controller->Device());
}

TEST_F(DiscoveryTest, ADisposedControllerTakesNoMoreRequests) {
    const auto controller = Plug("RowanPro");
    // The same request succeeds while the controller is present, so the error after the unplug can
    // be put down to the removal.
    Request("switchProfile", 1, {{"profileIndex", "2"}});
    EXPECT_THAT(LogLines(Level::Error), IsEmpty());

    Unplug(controller);
    Request("switchProfile", 1, {{"profileIndex", "2"}});

    // Handlers are found by event and instance id together, which is why the message names
    // switchProfile/1.
    EXPECT_THAT(LogLines(Level::Error), ElementsAre(HasSubstr("No handler registered for event switchProfile/1")));
}

}  // namespace
}  // namespace Dravin::Testing
