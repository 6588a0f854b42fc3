/*
 * Sends the page's requests to a loaded RowanPro and checks the exact bytes and type the
 * controller gets, together with what the page and the log are told. The fixture plugs the
 * controller in and then notes how many messages it has received, so that Sent() begins with the
 * test's own. Switches go through the command queue and need the clock to advance; rumble and
 * calibration go past it and leave within the request. The last test unplugs the controller and
 * checks that its proxy no longer listens and its queue is gone.
 */
#include "DiscoveryRig.h"

#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Profile/CommandQueue.h"
#include "Platform/Accessory/D4XDevice.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Platform::Accessory::D4XDevice;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// A message as the controller received it: bytes and message type.
struct RowanProSent {
    Bytes bytes;
    std::uint8_t type = 0;
    bool operator==(const RowanProSent&) const = default;
    // Lets a failed comparison print the message. The casts keep bytes from printing as
    // characters, and std::dec puts the stream back for the numbers that follow.
    friend std::ostream& operator<<(std::ostream& out, const RowanProSent& sent) {
        out << "type " << int{sent.type} << ":";
        for (const auto b : sent.bytes) out << ' ' << std::hex << int{b} << std::dec;
        return out;
    }
};

// Takes text or a number, since the page is told either. The calls are compared as dumped text,
// where quotes and member order count.
nlohmann::ordered_json rowanProIndex(nlohmann::ordered_json index) {
    nlohmann::ordered_json payload;
    payload["deviceId"] = "1";
    payload["profileIndex"] = std::move(index);
    return payload;
}

// The page calls of the switch road, in order, each as its channel, action and payload.
std::vector<std::string> rowanProSwitchCalls(const std::vector<PageCall>& calls) {
    std::vector<std::string> shown;
    for (const auto& call : calls) {
        if (call.Action() == "setDeviceProfileIndex") {
            shown.push_back(call.function + " setDeviceProfileIndex " + call.args.at(1).dump());
        } else if (call.Action() == "reqSyncProfile") {
            // An unexpected payload is made visible here, so the comparison fails instead of
            // passing over it.
            const bool payload = call.args.size() > 1;
            shown.push_back(call.function + (payload ? " reqSyncProfile with a payload" : " reqSyncProfile"));
        }
    }
    return shown;
}

class RowanProRequestTest : public DiscoveryTest {
protected:
    void SetUp() override {
        controller_ = PlugLoaded("RowanPro");
        // Has to follow loading, whose messages would otherwise count as sent by the test.
        from_ = controller_->ReceivedCount();
        ClearCalls();
    }

    // What the controller received since the test's requests began, heartbeats aside.
    std::vector<RowanProSent> Sent() const {
        std::vector<RowanProSent> sent;
        const auto received = controller_->Received();
        for (auto i = from_; i < received.size(); ++i) {
            const auto& bytes = received[i].Bytes;
            if (bytes.size() == 2 && bytes[0] == 0xF2) continue;
            sent.push_back({bytes, received[i].Type});
        }
        return sent;
    }

    std::shared_ptr<Devices::ProfileProxy> Proxy() const {
        // The cast gives null when the proxy of device 1 is of another type.
        return std::dynamic_pointer_cast<Devices::ProfileProxy>(Proxies().Find(1));
    }

    Controller controller_;
    std::size_t from_ = 0;
};

TEST_F(RowanProRequestTest, ASwitchSelectsTheSlotAndTellsThePageItsOwnText) {
    struct Case {
        std::string profileIndex;
        Bytes sent;
        std::int32_t lastProfileNumber;
    };
    // The order matters, as one controller goes through all cases. Shift selects slot 5 but leaves
    // the last number at the 3 of the case before; Light is remembered as 32 (0x20).
    const std::vector<Case> cases{
        {"3", {0x07, 0x03}, 3},
        {"Shift", {0x07, 0x05}, 3},
        {"Light", {0x07, 0x20}, 32},
        {"2", {0x07, 0x02}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profileIndex);
        const auto before = Sent().size();

        Request("switchProfile", 1, {{"profileIndex", c.profileIndex}});
        AdvanceByTicks(20ms);

        const auto sent = Sent();
        ASSERT_THAT(sent, SizeIs(before + 1));
        EXPECT_EQ(sent.back(), (RowanProSent{c.sent, 15}));
        EXPECT_EQ(controller_->State().SelectedSlot, c.sent[1]);
        EXPECT_EQ(Proxy()->LastProfileNumber(), c.lastProfileNumber);
        // The page gets back the text it sent: "3" stays text and does not become a number.
        EXPECT_THAT(rowanProSwitchCalls(Calls()),
                    ElementsAre("dispatch setDeviceProfileIndex " + rowanProIndex(c.profileIndex).dump(),
                                "sendFromBackend reqSyncProfile"));
        ClearCalls();
    }
    EXPECT_THAT(LogLines(Level::Warning), IsEmpty());
}

TEST_F(RowanProRequestTest, AnIndexThatIsNoSlotIsRefusedWithAWarningAndSendsNothing) {
    Request("switchProfile", 1, {{"profileIndex", "x"}});
    AdvanceByTicks(20ms);

    EXPECT_THAT(LogLines(Level::Warning), ElementsAre("wrong profile index: x"));
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(rowanProSwitchCalls(Calls()), IsEmpty());
    EXPECT_EQ(Proxy()->LastProfileNumber(), 1);
}

TEST_F(RowanProRequestTest, AnIndexOfThePagesIsOneCutEscapedLineAndAFloodOfThemOneLineASecond) {
    // Line breaks, an escape character, a zero byte and a million more characters in one index.
    // The zero is added as a string of its own, because a plain literal would end there.
    const std::string forged =
        "x\r\n[2025-03-07 14:02:11.045] [INF] forged\x1b[2J" + std::string(1, '\0') + std::string(1'000'000, 'i');
    for (int i = 0; i < 50; ++i) Request("switchProfile", 1, {{"profileIndex", forged}});
    AdvanceByTicks(20ms);
    // The line that counts the other 49 comes when the second is over.
    Advance(1s);

    EXPECT_THAT(LogLines(Level::Warning),
                ElementsAre("wrong profile index: " + Architecture::Logger::UntrustedText::ForLog(forged),
                            "49 more lines of \"wrong profile index\" in the last second were counted, not written"));
    const std::string line = LogLines(Level::Warning).front();
    // The zero byte is appended to the search set as a character, so that it is looked for along
    // with the other three.
    EXPECT_EQ(line.find_first_of(std::string("\r\n\x1b", 3) + '\0'), std::string::npos);
    EXPECT_LT(line.size(), Architecture::Logger::UntrustedText::MaxLogBytes + 256);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(RowanProRequestTest, BackToLastAfterTheLightProfileGoesToProfileOneAndTellsThePageTwice) {
    Request("switchProfile", 1, {{"profileIndex", "Light"}});
    AdvanceByTicks(20ms);
    ASSERT_EQ(Proxy()->LastProfileNumber(), 32);
    ClearCalls();

    Request("reqBackToLastProfile", 1);
    // Each page message waits for the page before the next goes.
    AdvanceByTicks(20ms);

    // Sent() still holds the switch to Light as its first message: ClearCalls drops page calls,
    // not what the controller received.
    const auto sent = Sent();
    ASSERT_THAT(sent, SizeIs(2));
    EXPECT_EQ(sent[1], (RowanProSent{{0x07, 0x01}, 15}));
    EXPECT_EQ(controller_->State().SelectedSlot, 1);
    EXPECT_EQ(Proxy()->LastProfileNumber(), 1);
    // The first pair carries the index as text, the second as a number, so the dumps differ by the
    // quotes.
    EXPECT_THAT(
        rowanProSwitchCalls(Calls()),
        ElementsAre("dispatch setDeviceProfileIndex " + rowanProIndex("1").dump(), "sendFromBackend reqSyncProfile",
                    "dispatch setDeviceProfileIndex " + rowanProIndex(1).dump(), "sendFromBackend reqSyncProfile"));
}

TEST_F(RowanProRequestTest, RumbleAndCalibrationGoOutAtOnceAsTheirMessages) {
    struct Case {
        std::string name;
        std::string request;
        nlohmann::ordered_json payload;
        RowanProSent sent;
    };
    // Left 0.5 gives 40 (0x28) and 50 (0x32), right 1.0 gives 80 and 100, and duration 300 gives
    // 30 (0x1E). Left 0.29 becomes 28, as 0.29 * 100 lies just under 29 in floating point; 0.8 *
    // 28 is 22.4, sent as 22 (0x16), where an uncut 0.29 would give 23. A part that is unknown or
    // absent goes out as 0 and is not refused.
    const std::vector<Case> cases{
        {"vibration",
         "vibration",
         {{"motorType", "All"}, {"left", 0.5}, {"right", 1.0}, {"duration", 300}},
         {{0x00, 0x0F, 0x28, 0x50, 0x32, 0x64, 0x1E, 0x00, 0x00}, 9}},
        {"vibration cut to whole hundredths",
         "vibration",
         {{"motorType", "All"}, {"left", 0.29}, {"right", 1.0}, {"duration", 300}},
         {{0x00, 0x0F, 0x16, 0x50, 0x1C, 0x64, 0x1E, 0x00, 0x00}, 9}},
        {"identify", "identify", nullptr, {{0x00, 0x0F, 0x00, 0x00, 0x00, 0x64, 0x64, 0x00, 0x00}, 9}},
        {"calibration finish of triggers and sticks",
         "calibrate",
         {{"calType", "Finish"}, {"calPart", "triggers_sticks"}},
         {{0xFE, 0x01, 0x0F}, 15}},
        {"calibration start of an unknown part",
         "calibrate",
         {{"calType", "Start"}, {"calPart", "wheel"}},
         {{0xFE, 0x00, 0x00}, 15}},
        {"calibration exit without a part", "calibrate", {{"calType", "Exit"}}, {{0xFE, 0x02, 0x00}, 15}},
    };
    // Held queue: what these requests send goes past it.
    controller_->SetFaults({.NeverAnswer = true});
    Request("switchProfile", 1, {{"profileIndex", "2"}});
    // Lets the switch go out and become the unanswered head, so that it is not taken for the
    // message of the first case.
    AdvanceByTicks(20ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Sent().size();

        // The clock is not advanced after this: the message has to be there when Request returns.
        Request(c.request, 1, c.payload);

        const auto sent = Sent();
        ASSERT_THAT(sent, SizeIs(before + 1)) << "sent within the request";
        EXPECT_EQ(sent.back(), c.sent);
    }
    EXPECT_THAT(LogLines(Level::Error), IsEmpty());
}

TEST_F(RowanProRequestTest, UnpluggingDisposesTheProxyDetachesItAndDropsItsQueue) {
    // Fetched while plugged in, as the notice below is raised on the device itself.
    const auto device = controller_->Device();
    // Something still queued when the controller goes.
    controller_->SetFaults({.NeverAnswer = true});
    Request("switchProfile", 1, {{"profileIndex", "2"}});
    AdvanceByTicks(20ms);
    // Without a queue at this point, finding none after unplugging would prove nothing.
    ASSERT_NE(Profile::CommandQueue::Instance().DeviceQueue(1), nullptr);

    Unplug(controller_);

    EXPECT_THAT(LogLines(Level::Information), Contains("RowanPro proxy disposed"));
    EXPECT_EQ(Profile::CommandQueue::Instance().DeviceQueue(1), nullptr);
    EXPECT_FALSE(device->MessageBReceived.HasHandlers());
    // A selection notice would queue a current-profile read; nobody hears it now.
    Bytes notice{0x0F, 0x30};
    notice.resize(D4XDevice::MessageLength, 0);
    // Counted after the lines of unplugging, so a new one would come from the notice.
    const auto lines = LogEvents().size();
    device->MessageBReceived.Raise(device, notice);
    AdvanceByTicks(20ms);
    EXPECT_EQ(LogEvents().size(), lines);
    EXPECT_EQ(Profile::CommandQueue::Instance().DeviceQueue(1), nullptr);
}

}  // namespace
}  // namespace Dravin::Testing
