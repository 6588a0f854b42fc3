/*
 * Checks when heartbeats go out: to a controller that has finished loading, while the window has
 * the focus, and separately for two controllers at once. The tests move the clock by multiples of
 * the heartbeat interval and compare counts of received heartbeats with a count taken earlier.
 */
#include "DiscoveryRig.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

namespace Dravin::Testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr auto heartbeat = Devices::DeviceProxy::HeartbeatInterval;

TEST_F(DiscoveryTest, AControllerHearsTheHeartbeatOnlyWhileLoadedAndFocused) {
    const auto controller = Plug("RowanPro");
    // Without answers loading cannot finish, which holds the controller in the state under test.
    controller->SetFaults({.NeverAnswer = true});
    Advance(heartbeat * 3);
    EXPECT_THAT(Heartbeats(controller), IsEmpty()) << "still loading";

    controller->SetFaults({});
    AdvanceUntilLoaded(controller);
    const auto beats = Heartbeats(controller).size();
    Advance(heartbeat);
    EXPECT_EQ(Heartbeats(controller).size(), beats + 1);

    Hub().AppFocused(false);
    Advance(heartbeat * 3);
    EXPECT_EQ(Heartbeats(controller).size(), beats + 1) << "the window has no focus";

    Hub().AppFocused(true);
    Request("setTestingInfo", 1, {{"isTesting", true}});
    Advance(heartbeat);
    // The second byte follows isTesting: 0x01 here, and 0x00 where no testing was requested.
    EXPECT_EQ(Heartbeats(controller).back(), (Bytes{0xF2, 0x01}));
    EXPECT_EQ(controller->Received().back().Type, 15);
}

TEST_F(DiscoveryTest, EachLoadedControllerHasItsOwnHeartbeat) {
    const auto loading = Plug("RowanPro");
    loading->SetFaults({.NeverAnswer = true});
    const auto loaded = PlugLoaded("RowanPro");
    const auto beats = Heartbeats(loaded).size();

    Advance(heartbeat * 2);

    EXPECT_EQ(Heartbeats(loaded).size(), beats + 2);
    EXPECT_THAT(Heartbeats(loading), IsEmpty());
}

}  // namespace
}  // namespace Dravin::Testing
