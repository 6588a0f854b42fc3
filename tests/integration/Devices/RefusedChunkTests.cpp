/*
 * Makes a simulated controller answer one read with a chunk the cache refuses, and checks that the
 * refusal costs that chunk and nothing else. The fixture arms the fault and picks lines out of the
 * log; the tests move the rig's clock forward, then compare what the controller received, what was
 * logged and what the page was told. One test refuses a chunk during start-up and then saves a
 * profile, the other refuses the read-back of a change.
 */
#include "DiscoveryRig.h"

#include "Simulator/Controllers/ControllerFaults.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The messages without the heartbeats among them.
std::vector<Bytes> refusedChunkCommands(const std::vector<Bytes>& received) {
    std::vector<Bytes> commands;
    // Drops the two-byte F2 alone. The one-byte F2 of start-up stays in and counts as a command
    // where the first test looks for repeats.
    std::ranges::copy_if(received, std::back_inserter(commands),
                         [](const Bytes& m) { return !(m.size() == 2 && m[0] == 0xF2); });
    return commands;
}

std::size_t refusedChunkCount(const std::vector<Bytes>& received, const Bytes& message) {
    return static_cast<std::size_t>(std::ranges::count(received, message));
}

// A profile name as the images hold it: UTF-8, zero-padded to 32 bytes at offset 0.
Bytes refusedChunkName(const std::string& name) {
    Bytes field(name.begin(), name.end());
    // Pads a shorter name with zeros and would cut a longer one at 32 bytes.
    field.resize(32, 0);
    return field;
}

class RefusedChunkTest : public DiscoveryTest {
protected:
    // A controller of `model` whose answers to the reads beginning with `read` declare one
    // byte more than asked: a chunk the proxy's cache cannot place.
    Controller PluggedWithOverlongAnswerTo(const std::string& model, const Bytes& read) {
        // The fault is armed before plugging in, because the read it spoils is one of the start-up
        // reads.
        const auto controller = Unplugged(model);
        controller->SetFaults({.OverlongAnswerTo = read});
        PlugIn(controller);
        return controller;
    }

    // The lines of `level` that begin with `start`, of the events from the `from`th on.
    std::vector<std::string> Lines(Level level, std::string_view start, std::size_t from = 0) const {
        const auto events = LogEvents();
        std::vector<std::string> lines;
        // `from` counts events of all levels, not matching lines. A value past the end is brought
        // back to the end and gives no lines.
        for (auto at = std::min(from, events.size()); at < events.size(); ++at) {
            if (events[at].Level == level && events[at].Message.starts_with(start)) lines.push_back(events[at].Message);
        }
        return lines;
    }
    std::vector<std::string> CacheRefusals(std::size_t from = 0) const {
        return Lines(Level::Error, "PutDataToProfile exception: ", from);
    }
    std::vector<std::string> Resends(std::size_t from = 0) const { return Lines(Level::Warning, "Resend: ", from); }
};

TEST_F(RefusedChunkTest, AStartUpChunkTheCacheRefusesIsLoggedAndAnsweredOnceAndLoadingAndSavingGoOn) {
    struct Case {
        std::string model;
        // The read whose answer cannot be placed, and why the cache says it cannot.
        Bytes read;
        std::string why;
        std::vector<std::string> profileIds;
    };
    // In the first read 0x01F7 is offset 503, and -3755 + 503 = -3252. The second asks slot 2 for
    // 55 bytes (0x37) from offset 55, and its answer declares 56.
    const std::vector<Case> cases{
        // Declaring two sleep bytes, the answer is no sleep answer: it is a light chunk, and
        // it lies before the light image.
        {"RowanLitePlus",
         {0x04, 0x20, 0x01, 0xF7, 0x01},
         "the chunk would start at -3252, before the image (base offset -3755, packet offset 503)",
         {"Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift"}},
        {"RowanPro",
         {0x04, 0x02, 0x00, 0x37, 0x37},
         "the packet declares 56 bytes but carries 55",
         {"Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"}},
    };
    const std::string savedName = "Saved after a refusal";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // Log events pile up over the test. Taken before plugging in, this count keeps the
        // refusals of the model before out of the checks below.
        const auto logged = LogEvents().size();
        const auto controller = PluggedWithOverlongAnswerTo(c.model, c.read);
        const auto id = controller->Device()->InstanceId();
        AdvanceUntilLoaded(controller);
        // Longer than the resend time-out, so a read still waiting for its answer would show up
        // twice.
        AdvanceByTicks(1100ms);

        const auto sent = refusedChunkCommands(Received(controller));
        EXPECT_EQ(refusedChunkCount(sent, c.read), 1u) << "answered, so never sent again";
        EXPECT_EQ(std::set<Bytes>(sent.begin(), sent.end()).size(), sent.size()) << "every start-up message once";
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), Bytes{0x0B}) << "the reads behind it went out";
        EXPECT_THAT(Resends(logged), IsEmpty());
        const auto refusals = CacheRefusals(logged);
        ASSERT_THAT(refusals, SizeIs(1));
        EXPECT_THAT(refusals[0], HasSubstr(c.why));

        const auto loaded = Calls("setProfile");
        ASSERT_THAT(loaded, SizeIs(1));
        std::vector<std::string> ids;
        nlohmann::ordered_json profile1;
        for (const auto& profile : loaded[0].args.at(1)["profiles"]) {
            ids.push_back(profile["ProfileId"].get<std::string>());
            if (profile["ProfileId"] == "Profile1") profile1 = profile;
        }
        EXPECT_EQ(ids, c.profileIds);

        // Without this stop a missing Profile1 would be null, and the assignment below would turn
        // it into an object holding just a name.
        ASSERT_TRUE(profile1.is_object());
        profile1["BasicInfo"]["ProfileName"] = savedName;
        Request("saveProfile", id, profile1);
        AdvanceByTicks(50ms);
        // Read from the controller's memory, which shows that the save arrived there. The name has
        // 21 bytes, so 11 zeros must follow it.
        EXPECT_EQ(controller->State().Memory.Read(1, 0, 32), refusedChunkName(savedName));

        Unplug(controller);
        ClearCalls();
    }
}

TEST_F(RefusedChunkTest, ARefusedChunkOfAChangeReadBackIsAnsweredOnceAndLeavesTheProfileAsItWas) {
    const auto controller = PlugLoaded("RowanPro");
    const auto id = controller->Device()->InstanceId();
    const auto before = Proxies().Find(id)->Profiles();
    // Matches on the first byte: 0x10 begins the read-back of a change, while the start-up reads
    // begin with 0x04.
    controller->SetFaults({.OverlongAnswerTo = {0x10}});
    // One chunk holds 55 bytes at most, so this edit is read back with a single request.
    const Bytes edit(55, 0x5A);

    controller->EditMemory(1, 100, edit);
    AdvanceByTicks(20ms);
    // A command queued behind the read-back. It goes out once the refused answer has retired the
    // read ahead of it.
    Request("switchProfile", id, {{"profileIndex", "2"}});
    AdvanceByTicks(1100ms);

    const auto sent = refusedChunkCommands(Received(controller));
    const Bytes readBack{0x10, 0x01, 0x00, 100, 55};
    EXPECT_EQ(refusedChunkCount(sent, readBack), 1u);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_THAT(std::vector<Bytes>(sent.end() - 2, sent.end()), ElementsAre(readBack, Bytes{0x07, 0x02}));
    EXPECT_THAT(Resends(), IsEmpty());
    EXPECT_THAT(CacheRefusals(), ElementsAre(HasSubstr("the packet declares 56 bytes but carries 55")));
    EXPECT_THAT(Calls("ProfileRefresh"), IsEmpty());
    EXPECT_EQ(Proxies().Find(id)->Profiles(), before);
}

}  // namespace
}  // namespace Dravin::Testing
