/*
 * Checks how a change made on a simulated RowanPro reaches the page: the proxy hears a notice,
 * reads the named range back in chunks and sends one refresh of the profile or, for a selection,
 * the new index. Edits can be hung on messages the controller receives, so they happen while the
 * clock advances and may fall into the middle of another read-back. The expected model comes from
 * a second controller that loads the same bytes from scratch. Further tests cover doubled answers
 * and notices whose range fits no profile.
 */
#include "DiscoveryRig.h"

#include "Core/Devices/ProfileProxy.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/ReceivedStep.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Platform::Accessory::D4XDevice;
using Simulator::Controllers::ControllerState;
using Simulator::Controllers::MemoryEdit;
using Simulator::Controllers::ReceivedStep;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

const Bytes rowanProHeartbeat{0xF2, 0x00};
// Read-backs of a change begin with 0x10, the whole-profile reads of loading with 0x04, so loading
// leaves nothing in this list.
std::vector<Bytes> rowanProChangeReads(const std::vector<Bytes>& received) {
    std::vector<Bytes> reads;
    std::ranges::copy_if(received, std::back_inserter(reads),
                         [](const Bytes& m) { return !m.empty() && m[0] == 0x10; });
    return reads;
}

class RowanProChangeTest : public DiscoveryTest {
protected:
    // The page's model of `profileId` in the controller's "setProfile".
    nlohmann::ordered_json LoadedModel(const Controller& controller, const std::string& profileId) const {
        const auto id = std::to_string(controller->Device()->InstanceId());
        for (const auto& call : Calls("setProfile")) {
            // ModelOfFreshRead adds the calls of a second controller, so the device id has to
            // match as well as the profile.
            if (call.args.at(1)["deviceId"] != id) continue;
            for (const auto& profile : call.args[1]["profiles"]) {
                if (profile["ProfileId"] == profileId) return profile;
            }
        }
        // Records the failure and goes on: the fatal assertions return without a value and cannot
        // stand in a function that returns one.
        ADD_FAILURE() << "no setProfile of " << id << " carried " << profileId;
        return nullptr;
    }

    // The page's model of `slot` from a controller freshly plugged in with that slot's bytes
    // as `source` holds them now: what a refresh of it must end with.
    nlohmann::ordered_json ModelOfFreshRead(const Controller& source, std::uint8_t slot, const std::string& profileId) {
        const auto image = source->State().Memory.Slot(slot);
        const auto fresh = Unplugged("RowanPro");
        // The source's bytes go in before the fresh controller is plugged in, so that its start-up
        // reads find them.
        fresh->Update([&](ControllerState& state) { state.Memory.Write(slot, 0, image); });
        PlugIn(fresh);
        AdvanceUntilLoaded(fresh);
        auto model = LoadedModel(fresh, profileId);
        Unplug(fresh);
        return model;
    }

    // New bytes for `length` bytes at `offset` of `slot`: those of the key settings one
    // record (7 bytes) further on, so every key there takes its neighbour's settings.
    static Bytes ShiftedBytes(const Controller& controller, std::uint8_t slot, std::size_t offset, std::size_t length) {
        // For offset 100 and length 100 this reads bytes 107 to 206. The offset plus 7 plus the
        // length has to stay inside the slot.
        return controller->State().Memory.Read(slot, offset + 7, length);
    }
};

TEST_F(RowanProChangeTest, AnEditOnTheControllerIsReadBackInChunksAndShownOnceWithItsNewValues) {
    const auto controller = PlugShippedLoaded("RowanPro");
    const auto before = LoadedModel(controller, "Profile1");
    const MemoryEdit edit{1, 100, ShiftedBytes(controller, 1, 100, 100)};
    // The edit happens when the controller receives its next heartbeat, not now.
    controller->SetReceivedSteps({ReceivedStep{.Message = rowanProHeartbeat, .Edit = edit}});

    AdvanceByTicks(Devices::DeviceProxy::HeartbeatInterval + 100ms);

    // 100 bytes from offset 100 make two chunks: 55 at 100, then 45 at 155.
    EXPECT_THAT(rowanProChangeReads(Received(controller)),
                ElementsAre(Bytes{0x10, 0x01, 0x00, 100, 55}, Bytes{0x10, 0x01, 0x00, 155, 45}));
    EXPECT_THAT(LogLines(Level::Information),
                Contains("ProfileChanged, profileNum: 1, offset: 100, length: 100, try to reload..."));
    const auto refreshes = Calls("ProfileRefresh");
    // One refresh for two chunks: the page is told once the whole range is in, not after each
    // answer.
    ASSERT_THAT(refreshes, SizeIs(1));
    EXPECT_EQ(refreshes[0].function, "sendFromBackend");
    const auto refresh = refreshes[0].args.at(1);
    EXPECT_THAT(JsonKeys(refresh), ElementsAre("deviceId", "profileId", "profile"));
    EXPECT_EQ(refresh["deviceId"], "1");
    EXPECT_EQ(refresh["profileId"], "Profile1");
    // Guards the comparison with a fresh read below, which an edit that changed no setting would
    // pass unnoticed.
    EXPECT_NE(refresh["profile"], before);

    const auto proxy = Proxies().Find(1);
    // Stays null if the proxy has no Profile1, and then matches no model.
    nlohmann::ordered_json kept;
    for (const auto& profile : proxy->Profiles()) {
        if (profile->ProfileId == "Profile1") kept = profile->ToJson();
    }
    EXPECT_EQ(kept, refresh["profile"]);
    EXPECT_THAT(proxy->Profiles(), SizeIs(6));
    EXPECT_EQ(refresh["profile"], ModelOfFreshRead(controller, 1, "Profile1"));
}

TEST_F(RowanProChangeTest, OverlappingEditsOfTwoProfilesAreEachShown) {
    const auto controller = PlugShippedLoaded("RowanPro");
    const auto before = LoadedModel(controller, "Profile3");
    // The second edit is announced while the first one's range is still being read.
    controller->SetReceivedSteps({
        ReceivedStep{.Message = rowanProHeartbeat, .Edit = MemoryEdit{1, 100, ShiftedBytes(controller, 1, 100, 100)}},
        ReceivedStep{.Message = {0x10, 0x01}, .Edit = MemoryEdit{3, 300, ShiftedBytes(controller, 3, 300, 20)}},
    });

    AdvanceByTicks(Devices::DeviceProxy::HeartbeatInterval + 100ms);

    // The second range waits behind both chunks of the first. Offset 300 is 0x012C, sent as 1 and
    // 44.
    EXPECT_THAT(rowanProChangeReads(Received(controller)),
                ElementsAre(Bytes{0x10, 0x01, 0x00, 100, 55}, Bytes{0x10, 0x01, 0x00, 155, 45},
                            Bytes{0x10, 0x03, 0x01, 300 - 256, 20}));
    std::vector<std::string> shown;
    for (const auto& call : Calls("ProfileRefresh")) shown.push_back(call.args.at(1)["profileId"].get<std::string>());
    EXPECT_THAT(shown, ElementsAre("Profile1", "Profile3"));
    const auto refreshes = Calls("ProfileRefresh");
    ASSERT_THAT(refreshes, SizeIs(2));
    EXPECT_NE(refreshes[1].args[1]["profile"], before);
    EXPECT_EQ(refreshes[1].args[1]["profile"], ModelOfFreshRead(controller, 3, "Profile3"));
}

TEST_F(RowanProChangeTest, ASelectionOnTheControllerAfterLoadingIsShownAsANumberThenSynced) {
    const auto controller = PlugLoaded("RowanPro");
    ClearCalls();

    controller->SelectOnController(3);
    AdvanceByTicks(50ms);

    std::vector<PageCall> calls;
    for (const auto& call : Calls()) {
        // GamepadStateChanged calls are left out, so they cannot upset the count of two.
        if (call.Action() != "GamepadStateChanged") calls.push_back(call);
    }
    ASSERT_THAT(calls, SizeIs(2));
    EXPECT_EQ(calls[0].function, "dispatch");
    EXPECT_EQ(calls[0].Action(), "setDeviceProfileIndex");
    // ordered_json compares members in order, so deviceId goes in first. The number 3 does not
    // equal the text "3", which is what a requested switch would show.
    nlohmann::ordered_json index;
    index["deviceId"] = "1";
    index["profileIndex"] = 3;
    EXPECT_EQ(calls[0].args.at(1), index);
    EXPECT_EQ(calls[1].function, "sendFromBackend");
    EXPECT_EQ(calls[1].Action(), "reqSyncProfile");
    EXPECT_THAT(calls[1].args, SizeIs(1)) << "no payload";
    EXPECT_THAT(LogLines(Level::Information), Contains("ProfileNumberChanged, try to reload..."));
    EXPECT_EQ(Proxies().Find(1)->GetDeviceState().currentProfileIndex, 3);
}

TEST_F(RowanProChangeTest, AReadChunkAnsweredTwiceLeavesOneEntryPerProfile) {
    const auto controller = Unplugged("RowanPro");
    // Answers come a second time 2 ms later, when the next read may already be waiting for its
    // own.
    controller->SetFaults({.AnswerTwice = true, .RepeatAfter = 2ms});
    PlugIn(controller);
    AdvanceUntilLoaded(controller);
    AdvanceByTicks(100ms);

    const auto loaded = Calls("setProfile");
    // More than one setProfile is allowed here, but none at all would leave the loop below with
    // nothing to check.
    ASSERT_THAT(loaded, ::testing::Not(IsEmpty()));
    for (const auto& call : loaded) {
        std::vector<std::string> ids;
        for (const auto& profile : call.args.at(1)["profiles"]) ids.push_back(profile["ProfileId"].get<std::string>());
        EXPECT_THAT(ids, ElementsAre("Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"));
    }
    const auto proxy = std::dynamic_pointer_cast<Devices::ProfileProxy>(Proxies().Find(1));
    ASSERT_NE(proxy, nullptr);
    EXPECT_THAT(proxy->Profiles(), SizeIs(6));
    std::vector<std::int32_t> indexes;
    for (const auto& image : proxy->DeviceProfiles()) indexes.push_back(image->ProfileIndex);
    // Slots 1 to 5 have an image here; the light profile is one of the six page profiles but not
    // in this list.
    EXPECT_THAT(indexes, ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(RowanProChangeTest, ANoticeOfNoRangeOfAProfileIsRefusedAndReadsNothing) {
    struct Case {
        std::string name;
        Bytes notice;
        std::string warning;
    };
    // A notice holds the slot, then offset and length, high byte first. 0x01D0 is 464, and 464 +
    // 32 = 496 passes the 480 bytes of slot 1. 0x01F0 is 496, and 496 + 32 = 528 passes the 511 of
    // the light slot, 32. Slot 7 is neither 1 to 5 nor 32.
    const std::vector<Case> cases{
        {"an empty range",
         {0x0F, 0x01, 0x00, 0x10, 0x00, 0x00},
         "ProfileChanged refused, profileNum: 1, offset: 16, length: 0: the range is empty"},
        {"a range past the slot",
         {0x0F, 0x01, 0x01, 0xD0, 0x00, 0x20},
         "ProfileChanged refused, profileNum: 1, offset: 464, length: 32: the range leaves the profile"},
        {"a range past the light slot",
         {0x0F, 0x20, 0x01, 0xF0, 0x00, 0x20},
         "ProfileChanged refused, profileNum: 32, offset: 496, length: 32: the range leaves the profile"},
        {"a slot the model lacks",
         {0x0F, 0x07, 0x00, 0x00, 0x00, 0x10},
         "ProfileChanged refused, profileNum: 7, offset: 0, length: 16: the controller has no such profile"},
    };
    const auto controller = PlugLoaded("RowanPro");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto warnings = LogLines(Level::Warning).size();
        auto notice = c.notice;
        notice.resize(D4XDevice::MessageLength, 0);

        controller->Emit(notice);
        AdvanceByTicks(50ms);

        const auto lines = LogLines(Level::Warning);
        // Warnings pile up over the cases, so the comparison starts behind those already there.
        EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(warnings), lines.end()),
                    ElementsAre(c.warning));
        EXPECT_THAT(rowanProChangeReads(Received(controller)), IsEmpty());
        EXPECT_THAT(Calls("ProfileRefresh"), IsEmpty());
    }
    // Covers all the notices at once: an accepted one would have logged its reload.
    EXPECT_THAT(LogLines(Level::Information), ::testing::Not(Contains(HasSubstr("try to reload"))));
}

}  // namespace
}  // namespace Dravin::Testing
