/*
 * Covers the models Maple, Birch, RowanLite and RowanLitePlus: their start-up reads, the shortened
 * start of old firmware, and what becomes of changes to slot 32, which holds the light. A test
 * prepares a controller, plugs it in, lets it load, and compares the bytes the controller received
 * with page calls and log lines. The first byte tells messages apart: 0x04 reads a slot at start,
 * 0x0F announces a change, 0x10 reads the announced range back, 0x03 writes, 0x07 switches the
 * profile and 0xF2 is the heartbeat.
 */
#include "DiscoveryRig.h"

#include "Core/Devices/RowanLitePlus/Proxy.h"
#include "Simulator/Controllers/ControllerState.h"
#include "fixtures/PaddedMessage.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Simulator::Controllers::ControllerState;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// The whole-slot reads of `length` bytes from `offset` of `slot`, 55 bytes a request.
std::vector<Bytes> oldFirmwareFamilyReads(std::uint8_t slot, int length) {
    std::vector<Bytes> reads;
    // The offset goes out high byte first, and the last request is shortened to fit. For 480 bytes
    // that makes nine requests: eight of 55, then one of 40 at offset 440, sent as 0x01 0xB8. For
    // 511 bytes it makes ten, the last of 16 at 495.
    for (int offset = 0; offset < length; offset += 55) {
        reads.push_back({0x04, slot, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset & 0xFF),
                         static_cast<std::uint8_t>(std::min(55, length - offset))});
    }
    return reads;
}

// The messages without the heartbeats among them.
std::vector<Bytes> oldFirmwareFamilyCommands(const std::vector<Bytes>& received) {
    std::vector<Bytes> commands;
    // The empty check comes before m[0], which must not be read on an empty message; such a
    // message is kept as a command.
    std::ranges::copy_if(received, std::back_inserter(commands),
                         [](const Bytes& m) { return m.empty() || m[0] != 0xF2; });
    return commands;
}

std::vector<std::string> oldFirmwareFamilyIds(const nlohmann::ordered_json& profiles) {
    std::vector<std::string> ids;
    // The order of the array is kept, since the position of the light profile differs between
    // models and is compared.
    for (const auto& profile : profiles) ids.push_back(profile["ProfileId"].get<std::string>());
    return ids;
}

// A controller of `model` set up before it is plugged in: its product id (its mode), its
// firmware digits and the hardware version's Minor.
struct OldFirmwareFamilySetup {
    std::string model;
    std::optional<std::uint16_t> productId = std::nullopt;
    std::optional<std::string> firmware = std::nullopt;
    std::uint16_t hardwareMinor = 0;
};

class OldFirmwareFamilyTest : public DiscoveryTest {
protected:
    // Product id and firmware stay as the model has them unless the setup gives a value. The
    // hardware version's Minor is written in any case, as 0 by default. This must happen before
    // the plug-in, because the start-up depends on the mode and the firmware.
    Controller Prepared(const OldFirmwareFamilySetup& setup) {
        const auto controller = Unplugged(setup.model);
        if (setup.productId) controller->SetProductId(*setup.productId);
        controller->Update([&](ControllerState& state) {
            if (setup.firmware) state.FirmwareDigits = *setup.firmware;
            state.HardwareVersion.Minor = setup.hardwareMinor;
        });
        return controller;
    }

    static std::string IdOf(const Controller& controller) { return std::to_string(controller->Device()->InstanceId()); }

    // Gives null when no proxy is held under the controller's current id.
    std::shared_ptr<Devices::DeviceProxy> ProxyOf(const Controller& controller) {
        return Proxies().Find(controller->Device()->InstanceId());
    }
};

TEST_F(OldFirmwareFamilyTest, EachModelReadsItsOwnStartUpListThenHeartbeats) {
    // Where a model's light reads go among the others.
    enum class LightAt { Nowhere, Second, BeforeShift };
    struct Case {
        OldFirmwareFamilySetup setup;
        std::vector<Bytes> lightReads;
        LightAt lightAt;
        std::vector<std::string> profileIds;
    };
    const std::vector<std::string> gameIds{"Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift"};
    const std::vector<Case> cases{
        {{"Maple"},
         oldFirmwareFamilyReads(32, 511),
         LightAt::BeforeShift,
         {"Profile1", "Profile2", "Profile3", "Profile4", "ProfileLight", "ProfileShift"}},
        // The catalogue holds every Birch below 9.9.9 for old firmware.
        {{"Birch", std::nullopt, "0999"}, {}, LightAt::Nowhere, gameIds},
        {{"RowanLite"}, {}, LightAt::Nowhere, gameIds},
        // The older Rowan is held to its mode's minimum, 3.2.7, not to the model's 6.4.5.
        {{"RowanLite", 0x140C, "0327"}, {}, LightAt::Nowhere, gameIds},
        {{"RowanLitePlus"},
         {{0x04, 0x20, 0x01, 0xF7, 0x01}},
         LightAt::Second,
         {"ProfileLight", "Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.model + (c.setup.productId ? " mode " + std::to_string(*c.setup.productId) : ""));
        const auto controller = Prepared(c.setup);
        // Gives the sleep byte, at offset 503 of slot 32, a known value. RowanLitePlus reads that
        // one byte, as 0x01 0xF7 is 256 + 247 = 503, and must show 30 as its SleepTime.
        controller->Update([](ControllerState& state) {
            const Bytes sleep{30};
            state.Memory.Write(32, 503, sleep);
        });
        PlugIn(controller);
        AdvanceUntilLoaded(controller);

        // Built in the order of sending: the opening 0x09, the five slots with the light reads at
        // the model's place among them, then the closing 0x0B.
        std::vector<Bytes> expected{{0x09}};
        if (c.lightAt == LightAt::Second) expected.insert(expected.end(), c.lightReads.begin(), c.lightReads.end());
        for (const std::uint8_t slot : {1, 2, 3, 4, 5}) {
            // Slot 5 is the shift profile, so Maple's light reads go between Profile4 and
            // ProfileShift, just as its ids are listed.
            if (slot == 5 && c.lightAt == LightAt::BeforeShift)
                expected.insert(expected.end(), c.lightReads.begin(), c.lightReads.end());
            const auto reads = oldFirmwareFamilyReads(slot, 480);
            expected.insert(expected.end(), reads.begin(), reads.end());
        }
        expected.push_back({0x0B});
        // Compared without filtering out heartbeats, so one sent during loading would fail here
        // too.
        EXPECT_EQ(Received(controller), expected);
        // Nine reads for each of five slots, plus the first and last message, make 47. Maple's ten
        // light reads bring it to 57, the single one of RowanLitePlus to 48.
        EXPECT_EQ(expected.size(), 47u + c.lightReads.size());

        const auto loaded = Calls("setProfile");
        ASSERT_THAT(loaded, SizeIs(1));
        const auto& profiles = loaded[0].args.at(1)["profiles"];
        EXPECT_EQ(oldFirmwareFamilyIds(profiles), c.profileIds);
        for (const auto& profile : profiles) {
            if (profile["ProfileId"] != "ProfileLight") continue;
            EXPECT_EQ(profile["ProfileIndex"], 32);
            // The light profile of RowanLitePlus consists of the sleep time alone, so it can be
            // compared whole. Maple's comes from 511 bytes, and just its index is checked here.
            if (c.setup.model == "RowanLitePlus") {
                EXPECT_EQ(profile, nlohmann::ordered_json::parse(
                                       R"({"ProfileId": "ProfileLight", "ProfileIndex": 32, "SleepTime": 30})"));
            }
        }

        EXPECT_THAT(Heartbeats(controller), IsEmpty()) << "no heartbeat while loading";
        // Two intervals are sure to contain a tick, wherever in the interval loading ended.
        Advance(Devices::DeviceProxy::HeartbeatInterval * 2);
        EXPECT_THAT(Heartbeats(controller), Not(IsEmpty()));
        EXPECT_THAT(Heartbeats(controller), Each(Bytes{0xF2, 0x00}));
        Unplug(controller);
        ClearCalls();
    }
}

TEST_F(OldFirmwareFamilyTest, OldFirmwareIsReadNoFurtherAndItsShortReportsAreItsInput) {
    struct Case {
        OldFirmwareFamilySetup setup;
        // The firmware digits as the page shows them, without the leading zero: "0154" becomes
        // 1.5.4. Birch sets no digits here, so its row expects the model's own 1.2.0.
        std::string firmwareVersion;
        bool hasPackage;
    };
    const std::vector<Case> cases{
        {{"Maple", std::nullopt, "0154"}, "1.5.4", true},
        // The Surge edition's own minimum, 1.1.9, applies.
        {{"Maple", 0x1602, "0118"}, "1.1.8", true},
        {{"Birch"}, "1.2.0", false},
        {{"RowanLite", std::nullopt, "0644"}, "6.4.4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.model + " " + c.firmwareVersion);
        const auto controller = Prepared(c.setup);
        PlugIn(controller);
        const auto properties = Calls("updateDeviceProperties");
        ASSERT_THAT(properties, SizeIs(1));
        const auto& payload = properties[0].args.at(1);
        EXPECT_EQ(payload["deviceId"], IdOf(controller));
        // The entry is an object just for a mode that has a package, so mustUpdate is looked up
        // only then. Birch has none and still counts as old firmware.
        EXPECT_EQ(payload["config"]["dfuPackageInfo"].is_object(), c.hasPackage);
        if (c.hasPackage) {
            EXPECT_EQ(payload["config"]["dfuPackageInfo"]["mustUpdate"], true);
        }
        EXPECT_EQ(payload["state"]["firmwareVersion"], c.firmwareVersion);
        EXPECT_EQ(payload["state"]["dongleVersion"], "");
        EXPECT_EQ(payload["state"]["isLoading"], true);

        // Two steps around the pause: 10 ms short of it, then 20 ms further. The setProfile call
        // has to fall between the two.
        AdvanceByTicks(Devices::ProfileProxy::OldFirmwareStartDelay - 10ms);
        EXPECT_THAT(Calls("setProfile"), IsEmpty()) << "before the pause is over";
        AdvanceByTicks(20ms);
        const auto loaded = Calls("setProfile");
        ASSERT_THAT(loaded, SizeIs(1));
        // Loading ends here without a read. The page gets an empty profile list and the current
        // index 1, which was not asked of the controller.
        EXPECT_THAT(loaded[0].args.at(1)["profiles"], IsEmpty());
        EXPECT_EQ(loaded[0].args[1]["state"]["isLoading"], false);
        EXPECT_EQ(loaded[0].args[1]["state"]["currentProfileIndex"], 1);
        EXPECT_THAT(Received(controller), IsEmpty()) << "no version, profile or current-profile read";

        // Much shorter than the 60-byte reports used elsewhere; with old firmware it still has to
        // reach the page as input.
        controller->Emit(Padded({0x00}, 32));
        Advance(1ms);
        EXPECT_THAT(Calls("GamepadStateChanged"), SizeIs(1));
        Advance(Devices::DeviceProxy::HeartbeatInterval * 2);
        EXPECT_THAT(Heartbeats(controller), Not(IsEmpty()));
        EXPECT_THAT(Heartbeats(controller), Each(Bytes{0xF2, 0x00}));
        Unplug(controller);
        ClearCalls();
    }

    // Current firmware takes no 32-byte message as input.
    const auto current = PlugLoaded("Maple");
    current->Emit(Padded({0x00}, 32));
    Advance(1ms);
    EXPECT_THAT(Calls("GamepadStateChanged"), IsEmpty());
}

TEST_F(OldFirmwareFamilyTest, MapleRereadsAnAnnouncedLightRangeAtItsOwnOffsetsAndShowsTheNewImage) {
    const auto controller = PlugLoaded("Maple");
    const Bytes edit{1, 2, 3, 4, 5};
    // The edit changes five bytes at offset 16 and is announced by the controller. The re-read
    // must ask for just that range: slot 0x20, offset 0x00 0x10, length 0x05.
    controller->EditMemory(32, 16, edit);
    AdvanceByTicks(50ms);

    std::vector<Bytes> rereads;
    for (const auto& message : Received(controller)) {
        if (message[0] == 0x10) rereads.push_back(message);
    }
    EXPECT_THAT(rereads, ElementsAre(Bytes{0x10, 0x20, 0x00, 0x10, 0x05}));
    const auto refreshed = Calls("ProfileRefresh");
    ASSERT_THAT(refreshed, SizeIs(1));
    EXPECT_EQ(refreshed[0].args.at(1)["profileId"], "ProfileLight");

    // The refreshed image is the one a controller with that memory shows at start.
    const auto image = controller->State().Memory.Slot(32);
    const auto fresh = Unplugged("Maple");
    // Copies the edited slot into a second controller before its plug-in, so that its normal
    // start-up produces the image to compare with.
    fresh->Update([&](ControllerState& state) { state.Memory.Write(32, 0, image); });
    // Drops the first controller's calls, so the one setProfile found below belongs to the second.
    ClearCalls();
    PlugIn(fresh);
    AdvanceUntilLoaded(fresh);
    const auto loaded = Calls("setProfile");
    ASSERT_THAT(loaded, SizeIs(1));
    // Index 4 is the light profile, because Maple lists Profile1 to Profile4 before it.
    EXPECT_EQ(loaded[0].args.at(1)["profiles"][4], refreshed[0].args[1]["profile"]);
}

TEST_F(OldFirmwareFamilyTest, MapleWritesAChangedLightByteAtItsOwnOffsetAndNothingForAnUnchangedImage) {
    const auto controller = PlugShippedLoaded("Maple");
    const auto id = controller->Device()->InstanceId();
    const auto original = controller->State().Memory.Slot(32);
    const auto loaded = Calls("setProfile");
    ASSERT_THAT(loaded, SizeIs(1));
    nlohmann::ordered_json light;
    for (const auto& profile : loaded[0].args.at(1)["profiles"]) {
        if (profile["ProfileId"] == "ProfileLight") light = profile;
    }
    ASSERT_TRUE(light.is_object());
    // Asks for as many of the latest records as have arrived since `from`, then keeps the writes.
    // The caller must take `from` before its request.
    const auto writes = [&](std::size_t from) {
        std::vector<Bytes> found;
        for (const auto& record : controller->LastReceived(controller->ReceivedCount() - from)) {
            if (record.Bytes[0] == 0x03) found.push_back(record.Bytes);
        }
        return found;
    };

    auto sent = controller->ReceivedCount();
    // Sends back exactly what the page was shown. No byte differs from the held image, so the save
    // ends in a warning and nothing is written.
    Request("saveProfile", id, light);
    AdvanceByTicks(20ms);
    EXPECT_THAT(writes(sent), IsEmpty());
    EXPECT_THAT(LogLines(Level::Warning), ElementsAre("No changes detected, skipping profile save."));

    // Picks a value that is sure to differ from the present one: 1 becomes 2, and anything else
    // becomes 1.
    light["RgbConfigIndex"] = light["RgbConfigIndex"].get<int>() == 1 ? 2 : 1;
    sent = controller->ReceivedCount();
    Request("saveProfile", id, light);
    AdvanceByTicks(20ms);
    const auto written = writes(sent);
    ASSERT_THAT(written, SizeIs(1));
    ASSERT_EQ(written[0].size(), 60u);
    EXPECT_EQ(Bytes(written[0].begin(), written[0].begin() + 2), (Bytes{0x03, 0x20}));
    // A write carries the command, the slot, two offset bytes, the length and then the data. A
    // length of 1 shows that the changed byte is sent alone, not the light image.
    EXPECT_EQ(written[0][4], 1);
    const std::size_t offset = written[0][2] * 256u + written[0][3];
    // The slot is expected to equal its old content except for the one byte in the message, which
    // also proves that no neighbouring byte was touched.
    auto expected = original;
    ASSERT_LT(offset, expected.size());
    expected[offset] = written[0][5];
    EXPECT_EQ(controller->State().Memory.Slot(32), expected) << "written where the light image lies: slot 32 from 0";
    // Rules out a write that put the old byte back, which the comparison above would accept.
    EXPECT_NE(expected, original);
}

TEST_F(OldFirmwareFamilyTest, AnnouncedLightChangesOfModelsWithoutALightAreReadBackAcknowledgedAndDropped) {
    const auto controller = Prepared({"Birch", std::nullopt, "0999"});
    PlugIn(controller);
    AdvanceUntilLoaded(controller);
    const auto before = ProxyOf(controller)->Profiles();

    // Announces 0x0015 = 21 bytes at offset 0x0EAB = 3755 of slot 32, far beyond the 511 bytes
    // that Maple reads of its light.
    controller->Emit(Padded({0x0F, 0x20, 0x0E, 0xAB, 0x00, 0x15}));
    AdvanceByTicks(20ms);
    // Acknowledged: the switch queued behind the read goes out.
    Request("switchProfile", controller->Device()->InstanceId(), {{"profileIndex", "2"}});
    AdvanceByTicks(20ms);

    const auto received = oldFirmwareFamilyCommands(Received(controller));
    // Fatal, as the next check reaches back two messages from the end.
    ASSERT_GE(received.size(), 2u);
    // The read-back repeats slot and offset but has one byte for the length, so the announced 0x00
    // 0x15 becomes 0x15.
    EXPECT_EQ(received[received.size() - 2], (Bytes{0x10, 0x20, 0x0E, 0xAB, 0x15}));
    EXPECT_EQ(received.back(), (Bytes{0x07, 0x02}));
    EXPECT_THAT(Calls("ProfileRefresh"), IsEmpty());
    // The list holds pointers, so equality means that the same profile objects are still in place.
    EXPECT_EQ(ProxyOf(controller)->Profiles(), before);
}

TEST_F(OldFirmwareFamilyTest, ChangesAnywhereInTheLightSlotOfModelsThatDoNotReadItAreReadBackAndDroppedWithoutALine) {
    struct Case {
        OldFirmwareFamilySetup setup;
        // The edit the controller makes and announces, or else the notice it sends.
        std::optional<Bytes> sleepEdit;
        Bytes notice;
        std::string announced;
        std::vector<Bytes> readBacks;
    };
    // The first two rows expect the same result from a real edit and from a bare notice. The last
    // shows a long range being split: 100 bytes are read back as 55 (0x37) from offset 0 and 45
    // (0x2D) from offset 55.
    const std::vector<Case> cases{
        {{"RowanLitePlus"},
         Bytes{0x2D},
         {},
         "ProfileChanged, profileNum: 32, offset: 503, length: 1, try to reload...",
         {{0x10, 0x20, 0x01, 0xF7, 0x01}}},
        {{"RowanLite"},
         std::nullopt,
         {0x0F, 0x20, 0x01, 0xF7, 0x00, 0x01},
         "ProfileChanged, profileNum: 32, offset: 503, length: 1, try to reload...",
         {{0x10, 0x20, 0x01, 0xF7, 0x01}}},
        {{"Birch", std::nullopt, "0999"},
         std::nullopt,
         {0x0F, 0x20, 0x00, 0x00, 0x00, 0x64},
         "ProfileChanged, profileNum: 32, offset: 0, length: 100, try to reload...",
         {{0x10, 0x20, 0x00, 0x00, 0x37}, {0x10, 0x20, 0x00, 0x37, 0x2D}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.model);
        const auto controller = Prepared(c.setup);
        PlugIn(controller);
        AdvanceUntilLoaded(controller);
        const auto proxy = ProxyOf(controller);
        const auto before = proxy->Profiles();
        // Null for the other models, whose rows then leave out the check of the sleep value.
        const auto sleepProxy = std::dynamic_pointer_cast<Devices::RowanLitePlus::Proxy>(proxy);
        const auto sleepBefore = sleepProxy ? sleepProxy->SleepTime() : 0;
        // The log keeps growing over the rows, so the level and text checks below begin at this
        // index.
        const auto logged = LogEvents().size();

        if (c.sleepEdit) {
            // The edit has to differ from the value already held, or an unchanged SleepTime
            // afterwards would prove nothing.
            ASSERT_NE(c.sleepEdit->front(), sleepBefore);
            controller->EditMemory(32, 503, *c.sleepEdit);
        } else {
            controller->Emit(Padded(c.notice));
        }
        AdvanceByTicks(20ms);
        // Each answer acknowledged: the switch queued behind the reads goes out, nothing again.
        Request("switchProfile", controller->Device()->InstanceId(), {{"profileIndex", "2"}});
        AdvanceByTicks(1100ms);

        const auto commands = oldFirmwareFamilyCommands(Received(controller));
        std::vector<Bytes> readBacks;
        // Picks out the read-backs, so that their number and order are compared as well as their
        // content; one sent twice would show.
        std::ranges::copy_if(commands, std::back_inserter(readBacks), [](const Bytes& m) { return m[0] == 0x10; });
        EXPECT_EQ(readBacks, c.readBacks);
        EXPECT_EQ(commands.back(), (Bytes{0x07, 0x02}));
        EXPECT_THAT(Calls("ProfileRefresh"), IsEmpty());
        EXPECT_EQ(proxy->Profiles(), before);
        const auto events = LogEvents();
        std::vector<std::string> announced;
        for (auto at = logged; at < events.size(); ++at) {
            const auto& line = events[at];
            EXPECT_LT(line.Level, Level::Warning) << line.Message;
            EXPECT_THAT(line.Message, Not(HasSubstr("ProfileChangeReadProfileAck")));
            // The prefix also matches other lines that begin this way, so the list must come out
            // as the single announcement.
            if (line.Message.starts_with("ProfileChange")) announced.push_back(line.Message);
        }
        EXPECT_THAT(announced, ElementsAre(c.announced));
        if (sleepProxy) {
            EXPECT_EQ(sleepProxy->SleepTime(), sleepBefore) << "the read-back is not taken as the sleep value";
        }
        Unplug(controller);
        ClearCalls();
    }
}

TEST_F(OldFirmwareFamilyTest, ANoticeOfAModelThatDoesNotReadItsLightIsStillRefusedForASlotItLacksOrNoRange) {
    struct Case {
        Bytes notice;
        std::string warning;
    };
    // In the last row 0x01 0xD0 is offset 464, and 464 + 32 = 496 passes the 480 bytes of a
    // profile slot. In the row before it the end is 65535 + 2 = 65537; kept in 16 bits it would
    // wrap to 1 and seem to fit.
    const std::vector<Case> cases{
        {{0x0F, 0x07, 0x00, 0x00, 0x00, 0x10},
         "ProfileChanged refused, profileNum: 7, offset: 0, length: 16: the controller has no such profile"},
        {{0x0F, 0x20, 0x01, 0xF7, 0x00, 0x00},
         "ProfileChanged refused, profileNum: 32, offset: 503, length: 0: the range is empty"},
        {{0x0F, 0x20, 0xFF, 0xFF, 0x00, 0x02},
         "ProfileChanged refused, profileNum: 32, offset: 65535, length: 2: the range leaves the profile"},
        {{0x0F, 0x01, 0x01, 0xD0, 0x00, 0x20},
         "ProfileChanged refused, profileNum: 1, offset: 464, length: 32: the range leaves the profile"},
    };
    // One controller serves the four rows, which is why the check that nothing was read back can
    // wait until after the loop.
    const auto controller = PlugLoaded("RowanLitePlus");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // Earlier rows have left their warnings in the log, so just the lines after this count are
        // compared.
        const auto warnings = LogLines(Level::Warning).size();
        controller->Emit(Padded(c.notice));
        AdvanceByTicks(50ms);
        const auto lines = LogLines(Level::Warning);
        EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(warnings), lines.end()),
                    ElementsAre(c.warning));
    }
    const auto commands = oldFirmwareFamilyCommands(Received(controller));
    EXPECT_TRUE(std::ranges::none_of(commands, [](const Bytes& m) { return m[0] == 0x10; })) << "nothing read back";
}

TEST_F(OldFirmwareFamilyTest, RowanLitePlusWritesTheSleepByteAsSavedAndKeepsOneSleepProfile) {
    const auto controller = PlugLoaded("RowanLitePlus");
    const auto id = controller->Device()->InstanceId();
    // Read before the saves, as the proxy is expected to go on showing this value until it reads
    // the slot again.
    const auto startValue = controller->State().Memory.Read(32, 503, 1)[0];
    const nlohmann::ordered_json sleep{{"ProfileIndex", 32}, {"ProfileId", "ProfileLight"}, {"SleepTime", 300}};
    for (int save = 0; save < 2; ++save) {
        Request("saveProfile", id, sleep);
        AdvanceByTicks(20ms);
    }
    // 300 is 0x012C, and just its low byte is written: 0x2C, or 44. Before it come slot 0x20,
    // offset 0x01 0xF7 (503) and the length 1.
    const Bytes write{0x03, 0x20, 0x01, 0xF7, 0x01, 0x2C};
    const auto received = Received(controller);
    EXPECT_EQ(std::count(received.begin(), received.end(), write), 2)
        << "a sleep save is written every time, with nothing compared";
    EXPECT_EQ(controller->State().Memory.Read(32, 503, 1), Bytes{0x2C});

    // The proxy's own profile keeps what it read; a second read answer replaces it.
    const auto proxy = std::dynamic_pointer_cast<Devices::RowanLitePlus::Proxy>(ProxyOf(controller));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->SleepTime(), startValue);
    proxy->LoadProfile(Devices::ProfileProxy::ProfileNumber::ProfileLight);
    AdvanceByTicks(20ms);
    EXPECT_EQ(proxy->SleepTime(), 0x2C);
    std::vector<nlohmann::ordered_json> lights;
    for (const auto& profile : proxy->Profiles()) {
        if (profile->ProfileId == "ProfileLight") lights.push_back(profile->ToJson());
    }
    // The list must have exactly one element, so a second read that added another light profile
    // instead of replacing the first would fail here.
    EXPECT_THAT(lights, ElementsAre(nlohmann::ordered_json::parse(
                            R"({"ProfileId": "ProfileLight", "ProfileIndex": 32, "SleepTime": 44})")));
}

TEST_F(OldFirmwareFamilyTest, MapleSendsTheLightStatusAtOnceWithoutWaitingForAnAnswer) {
    struct Case {
        nlohmann::ordered_json payload;
        std::optional<Bytes> sent;
    };
    // The frame index is cut to one byte, so 260 = 0x104 goes out as 0x04, and a missing index
    // goes out as 0. The null payload is refused with a warning and sends nothing.
    const std::vector<Case> cases{
        {{{"isPlaying", true}, {"frameIndex", 3}}, Bytes{0x0D, 0x01, 0x03}},
        {{{"isPlaying", true}, {"frameIndex", 260}}, Bytes{0x0D, 0x01, 0x04}},
        {{{"isPlaying", false}}, Bytes{0x0D, 0x00, 0x00}},
        {nullptr, std::nullopt},
    };
    const auto controller = PlugLoaded("Maple");
    const auto id = controller->Device()->InstanceId();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        const auto before = controller->ReceivedCount();
        Request("setLightStatus", id, c.payload);
        // Read straight after the request, with no clock movement in between, which is what shows
        // that the message goes out at once.
        const auto records = controller->Received();
        if (!c.sent) {
            EXPECT_EQ(records.size(), before);
            EXPECT_THAT(LogLines(Level::Warning), Contains("Invalid light state payload."));
            continue;
        }
        ASSERT_EQ(records.size(), before + 1);
        EXPECT_EQ(records.back().Bytes, *c.sent);
        EXPECT_EQ(records.back().Type, 15);
    }
    // The controller does not answer, and the queue does not wait for it.
    Request("switchProfile", id, {{"profileIndex", "3"}});
    AdvanceByTicks(20ms);
    EXPECT_EQ(oldFirmwareFamilyCommands(Received(controller)).back(), (Bytes{0x07, 0x03}));
}

TEST_F(OldFirmwareFamilyTest, AnUpdateOfAModeWithoutAPackageIsRefusedNamingModelAndModeAndTellsThePageNothing) {
    struct Case {
        OldFirmwareFamilySetup setup;
        std::string request;
        std::string named;
    };
    // The two RowanLite rows lie on either side of that mode's minimum of 3.2.7: 3.3.0 loads
    // normally, 2.9.9 counts as old firmware. The refusal must be the same for both, and for both
    // kinds of request.
    const std::vector<Case> cases{
        {{"Birch", std::nullopt, "0999"}, "requestToUpdate", "Birch in the mode White (product id 0x1701)"},
        {{"Birch", 0x1705, "0999"}, "requestSelectFileToUpdate", "Birch in the mode White (product id 0x1705)"},
        {{"RowanLite", 0x140C, "0330", 30}, "requestToUpdate", "RowanLite in the mode Black (product id 0x140C)"},
        {{"RowanLite", 0x140C, "0299"}, "requestSelectFileToUpdate", "RowanLite in the mode Black (product id 0x140C)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named + " " + c.request);
        const auto controller = Prepared(c.setup);
        PlugIn(controller);
        AdvanceUntilLoaded(controller);
        const auto failures = failures_.Messages().size();
        const auto sent = controller->ReceivedCount();
        const auto id = controller->Device()->InstanceId();
        Request(c.request, id);
        AdvanceByTicks(20ms);
        // A refused update is a warning in the log and must not count as a reported failure.
        EXPECT_EQ(failures_.Messages().size(), failures);
        EXPECT_THAT(LogLines(Level::Warning), Contains(c.named + " has no firmware package: the request " + c.request +
                                                       " of " + std::to_string(id) + " sent nothing"));
        EXPECT_EQ(controller->ReceivedCount(), sent);
        EXPECT_THAT(Calls("UDiskUpgradeStarted"), IsEmpty());
        EXPECT_THAT(Calls("UDiskUpgradeFinished"), IsEmpty());
        Unplug(controller);
        ClearCalls();
        // The next refusal in a line of its own, not counted with this one.
        Advance(1s);
    }
}

TEST_F(OldFirmwareFamilyTest, ASaveOfAProfileTheProxyDoesNotHoldWritesNothing) {
    struct Case {
        OldFirmwareFamilySetup setup;
        nlohmann::ordered_json profile;
    };
    const std::vector<Case> cases{
        // Birch reads no light, so it holds none.
        {{"Birch", std::nullopt, "0999"}, {{"ProfileIndex", 32}, {"ProfileId", "ProfileLight"}}},
        // Old firmware holds no profile at all.
        {{"Maple", std::nullopt, "0154"}, {{"ProfileIndex", 1}, {"ProfileId", "Profile1"}}},
    };
    // The rows lack the profile for different reasons, but both saves must end in the same
    // refusal. Loading also finishes for the old Maple, with an empty list, so its save is not
    // turned away merely for coming too early.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup.model);
        const auto controller = Prepared(c.setup);
        PlugIn(controller);
        AdvanceUntilLoaded(controller);
        const auto before = controller->ReceivedCount();
        Request("saveProfile", controller->Device()->InstanceId(), c.profile);
        AdvanceByTicks(20ms);
        std::vector<Bytes> writes;
        // Looks at just the records that arrived after the save, because the start-up traffic came
        // before it.
        for (const auto& record : controller->LastReceived(controller->ReceivedCount() - before)) {
            if (record.Bytes[0] == 0x03) writes.push_back(record.Bytes);
        }
        EXPECT_THAT(writes, IsEmpty());
        EXPECT_THAT(LogLines(Level::Warning), Contains(HasSubstr("Save refused")));
        Unplug(controller);
        ClearCalls();
    }
}

}  // namespace
}  // namespace Dravin::Testing
