/*
 * Checks how a RowanPro is loaded and what moves its command queue on. Start-up sends a one-byte
 * F2 and 09, then the profile reads and 0B as the answers come in; the page gets the profiles in
 * one call, and heartbeats begin. The queue tests request two switches, the first as head, and
 * watch whether an answer lets the second go or the time-out sends the first again. The clock
 * moves by the amounts given, so the waits are chosen to fall before or after that time-out.
 */
#include "DiscoveryRig.h"

#include "Simulator/Controllers/ControllerState.h"
#include "fixtures/PaddedMessage.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Simulator::Controllers::ControllerFaults;
using Simulator::Controllers::ControllerState;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The whole-profile reads of one slot: 55 bytes a request, the rest in the last.
std::vector<Bytes> rowanProLoadReads(std::uint8_t slot, int length) {
    std::vector<Bytes> reads;
    // 480 bytes make eight reads of 55 and one of 40; 511 make nine of 55 and one of 16. The
    // offset goes high byte first: 275 is 0x0113, sent as 01 13.
    for (int offset = 0; offset < length; offset += 55) {
        reads.push_back({0x04, slot, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset & 0xFF),
                         static_cast<std::uint8_t>(std::min(55, length - offset))});
    }
    return reads;
}

std::size_t rowanProCount(const std::vector<Bytes>& received, const Bytes& message) {
    return static_cast<std::size_t>(std::count(received.begin(), received.end(), message));
}

TEST_F(DiscoveryTest, ARowanProIsReadInOrderBehindOneImmediateHeartbeatThenHeartbeatsOnceLoaded) {
    const auto stalled = Unplugged("RowanPro");
    // With no answer at all the queue cannot move, which shows what goes out without waiting.
    stalled->SetFaults({.NeverAnswer = true});
    PlugIn(stalled);
    Advance(100ms);
    // The one-byte F2 goes out at once; the queue holds everything else behind the unanswered 09.
    EXPECT_THAT(Received(stalled), ElementsAre(Bytes{0xF2}, Bytes{0x09}));
    simulator_.Unplug(stalled);
    Advance(1ms);

    // The stalled controller took device id 1, so this one is 2 in the payload below.
    const auto controller = PlugLoaded("RowanPro");

    std::vector<Bytes> expected{{0xF2}, {0x09}};
    for (const std::uint8_t slot : {1, 2, 3, 4, 5}) {
        const auto reads = rowanProLoadReads(slot, 480);
        expected.insert(expected.end(), reads.begin(), reads.end());
    }
    const auto light = rowanProLoadReads(32, 511);
    expected.insert(expected.end(), light.begin(), light.end());
    expected.push_back({0x0B});
    // Five slots of nine reads and ten for the light slot give the 55. The sum checks the helper
    // that built the list.
    ASSERT_EQ(expected.size(), 2u + 55u + 1u);
    // An exact match also rules out resends, and heartbeats between the reads.
    EXPECT_EQ(Received(controller), expected);
    for (const auto& record : controller->Received()) EXPECT_EQ(record.Type, 15);

    const auto loaded = Calls("setProfile");
    ASSERT_THAT(loaded, SizeIs(1));
    EXPECT_EQ(loaded[0].function, "dispatch");
    const auto& payload = loaded[0].args.at(1);
    EXPECT_THAT(JsonKeys(payload), ElementsAre("deviceId", "profiles", "state"));
    EXPECT_EQ(payload["deviceId"], "2");
    std::vector<std::string> ids;
    for (const auto& profile : payload["profiles"]) ids.push_back(profile["ProfileId"].get<std::string>());
    EXPECT_THAT(ids, ElementsAre("Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"));
    EXPECT_EQ(payload["state"]["isLoading"], false);
    EXPECT_EQ(payload["state"]["currentProfileIndex"], 1);

    // The one-byte F2 of start-up is not counted here; the two-byte form is.
    EXPECT_THAT(Heartbeats(controller), IsEmpty()) << "no heartbeat while loading";
    Advance(Devices::DeviceProxy::HeartbeatInterval * 2);
    EXPECT_THAT(Heartbeats(controller), ElementsAre(Bytes{0xF2, 0x00}, Bytes{0xF2, 0x00}));
}

TEST_F(DiscoveryTest, ARowanProShowsThePageTheVersionsOfItsVersionAnswer) {
    struct Case {
        std::string firmwareDigits;
        std::string dongleDigits;
        std::string firmwareVersion;
        std::string dongleVersion;
    };
    // Four digits are shown as three numbers, 0105 as 1.0.5. Without digits the page gets empty
    // text.
    const std::vector<Case> cases{
        {"0105", "0211", "1.0.5", "2.1.1"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmwareDigits + "/" + c.dongleDigits);
        const auto controller = Unplugged("RowanPro");
        // Set before plugging in, because the versions are learnt during start-up.
        controller->Update([&](ControllerState& state) {
            state.FirmwareDigits = c.firmwareDigits;
            state.DongleDigits = c.dongleDigits;
        });
        PlugIn(controller);
        AdvanceUntilLoaded(controller);
        const auto id = std::to_string(controller->Device()->InstanceId());

        const auto properties = Calls("updateDeviceProperties");
        ASSERT_THAT(properties, SizeIs(1));
        EXPECT_EQ(properties[0].function, "dispatch");
        const auto& payload = properties[0].args.at(1);
        EXPECT_THAT(JsonKeys(payload), ElementsAre("deviceId", "config", "state"));
        EXPECT_EQ(payload["deviceId"], id);
        EXPECT_TRUE(payload["config"].contains("dfuPackageInfo"));
        EXPECT_EQ(payload["state"]["firmwareVersion"], c.firmwareVersion);
        EXPECT_EQ(payload["state"]["dongleVersion"], c.dongleVersion);
        const auto state = Proxies().Find(controller->Device()->InstanceId())->GetDeviceState();
        EXPECT_EQ(state.firmwareVersion, c.firmwareVersion);
        EXPECT_EQ(state.dongleVersion, c.dongleVersion);

        Unplug(controller);
        ClearCalls();
    }
}

TEST_F(DiscoveryTest, OnlyAnswersOfTheRowanProRetireTheHeadOfItsQueue) {
    struct Case {
        std::string name;
        Bytes message;
        bool answers;
    };
    // What counts as an answer does not depend on the head's command: F2 and the unknown 42 retire
    // a 07 too. A message falls out by its length, by its first byte (E0, 0E, 0F), or as 06 with
    // 01 behind it.
    const std::vector<Case> cases{
        {"input report", Padded({0xE0, 128, 128, 128, 128}), false},
        {"light status answer 0E", Padded({0x0E, 0x00}), false},
        {"change notice 0F", Padded({0x0F, 0x30}), false},
        {"busy 06 01", Padded({0x06, 0x01}), false},
        {"59 bytes", Padded({0x06, 0x00}, 59), false},
        {"61 bytes", Padded({0x06, 0x00}, 61), false},
        {"plain ack 06 00", Padded({0x06, 0x00}), true},
        {"heartbeat answer F2", Padded({0xF2}), true},
        {"unknown command 42", Padded({0x42, 0x01}), true},
    };
    const Bytes head{0x07, 0x02};
    const Bytes next{0x07, 0x03};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto controller = PlugLoaded("RowanPro");
        const auto id = controller->Device()->InstanceId();
        // Silences the controller's own answers, so the message emitted below is the one thing
        // that can retire the head.
        controller->SetFaults({.NeverAnswer = true});
        // The first switch becomes the head; the second shows by going out that the head was
        // retired.
        Request("switchProfile", id, {{"profileIndex", "2"}});
        Request("switchProfile", id, {{"profileIndex", "3"}});
        AdvanceByTicks(20ms);
        ASSERT_EQ(rowanProCount(Received(controller), head), 1u);
        ASSERT_EQ(rowanProCount(Received(controller), next), 0u) << "the head waits for its answer";
        // Counted before the message is emitted, so the busy warning is looked for among the lines
        // that follow it.
        const auto warnings = LogLines(Level::Warning).size();

        controller->Emit(c.message);
        AdvanceByTicks(20ms);

        EXPECT_EQ(rowanProCount(Received(controller), next), c.answers ? 1u : 0u);
        if (c.name == "busy 06 01") {
            const auto lines = LogLines(Level::Warning);
            EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(warnings), lines.end()),
                        Contains("Device(" + std::to_string(id) + ") is busy now..."));
        }
        if (!c.answers) {
            // The head has waited about 940 ms after this step and about 1140 ms after the next
            // one; its time-out lies between.
            AdvanceByTicks(900ms);
            EXPECT_EQ(rowanProCount(Received(controller), head), 1u) << "no resend within its time-out";
            AdvanceByTicks(200ms);
            EXPECT_EQ(rowanProCount(Received(controller), head), 2u) << "resent after its time-out";
            EXPECT_EQ(rowanProCount(Received(controller), next), 0u);
        }

        Unplug(controller);
        ClearCalls();
    }
}

TEST_F(DiscoveryTest, TheRowanProAnswerFaultsOfTheSimulatorLeaveTheHeadToBeResent) {
    struct Case {
        std::string name;
        ControllerFaults faults;
    };
    // None of these answers may retire the head, the last two because they are one byte short or
    // one byte long.
    const std::vector<Case> cases{
        {"busy", {.Busy = true}},
        {"59-byte answers", {.AnswerLength = 59}},
        {"61-byte answers", {.AnswerLength = 61}},
    };
    const Bytes head{0x07, 0x02};
    const Bytes next{0x07, 0x03};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto controller = PlugLoaded("RowanPro");
        const auto id = controller->Device()->InstanceId();
        controller->SetFaults(c.faults);
        Request("switchProfile", id, {{"profileIndex", "2"}});
        Request("switchProfile", id, {{"profileIndex", "3"}});
        // Room for one time-out: the first sending and one resend make two.
        AdvanceByTicks(1100ms);

        EXPECT_EQ(rowanProCount(Received(controller), head), 2u);
        EXPECT_EQ(rowanProCount(Received(controller), next), 0u);

        controller->SetFaults({});
        // Clearing the faults sends nothing by itself. The head is answered at its next resend,
        // and then the second switch follows.
        AdvanceByTicks(1100ms);
        EXPECT_EQ(rowanProCount(Received(controller), next), 1u) << "a good answer retires it";
        EXPECT_EQ(controller->State().SelectedSlot, 3);

        Unplug(controller);
        ClearCalls();
    }
}

}  // namespace
}  // namespace Dravin::Testing
