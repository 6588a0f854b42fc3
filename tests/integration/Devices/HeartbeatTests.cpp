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
    Advance(heartbeat * 3);
    EXPECT_THAT(Received(controller), IsEmpty()) << "still loading";

    Proxies().Find(1)->UpdateDeviceState([](Devices::DeviceState& state) { state.isLoading = false; });
    Advance(heartbeat);
    EXPECT_THAT(Received(controller), ElementsAre(Bytes{0xF2, 0x00}));

    Hub().AppFocused(false);
    Advance(heartbeat * 3);
    EXPECT_THAT(Received(controller), ElementsAre(Bytes{0xF2, 0x00})) << "the window has no focus";

    Hub().AppFocused(true);
    Request("setTestingInfo", 1, {{"isTesting", true}});
    Advance(heartbeat);
    EXPECT_THAT(Received(controller), ElementsAre(Bytes{0xF2, 0x00}, Bytes{0xF2, 0x01}));
    EXPECT_EQ(controller->Received().back().Type, 15);
}

TEST_F(DiscoveryTest, EachLoadedControllerHasItsOwnHeartbeat) {
    const auto loaded = Plug("RowanPro");
    const auto loading = Plug("BirchPro");
    Proxies().Find(1)->UpdateDeviceState([](Devices::DeviceState& state) { state.isLoading = false; });

    Advance(heartbeat * 2);

    EXPECT_THAT(Received(loaded), ElementsAre(Bytes{0xF2, 0x00}, Bytes{0xF2, 0x00}));
    EXPECT_THAT(Received(loading), IsEmpty());
}

}  // namespace
}  // namespace Dravin::Testing
