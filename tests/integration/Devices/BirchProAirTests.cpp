/*
 * Plugs simulated controllers into the discovery rig and follows the light settings through three
 * places: the bytes in the controller's memory, the image the proxy keeps, and the model the page
 * receives. A test sets up its controller, moves the manual clock so that queued commands and
 * their answers run, then looks at the recorded traffic, page calls or log lines. State and faults
 * that must affect the start-up reads are set before PlugIn. Later tests turn to which messages
 * let the command queue go on and to the result an update reports. Log lines pile up over a whole
 * test, so loops over cases compare only the warnings added since a mark.
 */
#include "DiscoveryRig.h"

#include "Core/Devices/ProfileProxy.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Simulator/Controllers/ControllerState.h"
#include "fixtures/PaddedMessage.h"
#include "fixtures/RecordingFilePicker.h"
#include "fixtures/TempFolder.h"
#include "fixtures/HangLimit.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;
using Simulator::Controllers::ControllerState;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The light image: 21 bytes deep in the controller's slot 32.
constexpr std::uint8_t birchProAirLightSlot = 32;
// 3755 is 0x0EAB (14 * 256 + 171), which is why the messages below carry the offset as the bytes
// 0x0E, 0xAB. With a length of 21 (0x15) the image covers offsets 3755 to 3775.
constexpr std::size_t birchProAirLightAt = 3755;
constexpr std::size_t birchProAirLightLength = 21;
// Mode, speed, brightness, then the colours.
constexpr std::size_t birchProAirBrightnessAt = 2;

// Picks messages by their first byte and keeps them in the order received. The empty check comes
// first because m[0] may not be read on an empty message.
std::vector<Bytes> birchProAirStarting(const std::vector<Bytes>& received, std::uint8_t command) {
    std::vector<Bytes> matching;
    std::ranges::copy_if(received, std::back_inserter(matching),
                         [&](const Bytes& m) { return !m.empty() && m[0] == command; });
    return matching;
}

// The page model of a light image, read without the proxy.
Json birchProAirLightModel(const Bytes& image) {
    Profile::Templates::BirchProAir::BirchProAirRgbProfileInfo info(image, true);
    // The slot is set by hand before the parser runs, since the proxy's own image carries it too
    // and the resulting model has a ProfileIndex key. Without it this model could not be compared
    // with the page's.
    info.ProfileIndex = birchProAirLightSlot;
    return Profile::Templates::BirchProAir::Parsers::RgbProfileParser().ToProfileModel(info)->ToJson();
}

// The helpers give each side of a comparison on its own: LightImage reads the controller's memory,
// LoadedModel what the page was first sent, and KeptModel and KeptLightImage what the proxy holds
// now. A change has fully arrived only when these agree.
class BirchProAirTest : public DiscoveryTest {
protected:
    static Bytes LightImage(const Controller& controller) {
        return controller->State().Memory.Read(birchProAirLightSlot, birchProAirLightAt, birchProAirLightLength);
    }

    // The cast gives null for a proxy of another type, and the callers use the result unchecked,
    // so this is for a controller that has already been loaded.
    static std::shared_ptr<Devices::ProfileProxy> ProxyOf(const Controller& controller) {
        return std::dynamic_pointer_cast<Devices::ProfileProxy>(Proxies().Find(controller->Device()->InstanceId()));
    }

    // The page's model of `profileId` in the first "setProfile".
    Json LoadedModel(const std::string& profileId) const {
        // Argument 0 is the action name and argument 1 its payload. Because the first call is
        // read, the answer stays the start-up model even after a later change or save, which lets
        // tests use it as the "before" value; at(0) throws when no setProfile was recorded.
        const auto loaded = Calls("setProfile");
        for (const auto& profile : loaded.at(0).args.at(1)["profiles"]) {
            if (profile["ProfileId"] == profileId) return profile;
        }
        // The failure is recorded but the test goes on with a JSON null, so the caller's own
        // comparison then fails as well instead of crashing.
        ADD_FAILURE() << "setProfile carried no " << profileId;
        return nullptr;
    }

    // Gives JSON null, without a failure of its own, when the proxy has no such profile; the
    // comparison at the caller then reports the mismatch.
    static Json KeptModel(const Controller& controller, const std::string& profileId) {
        for (const auto& profile : ProxyOf(controller)->Profiles()) {
            if (profile->ProfileId == profileId) return profile->ToJson();
        }
        return nullptr;
    }

    // The bytes of the light image the proxy keeps for its next save.
    static Bytes KeptLightImage(const Controller& controller) {
        for (const auto& image : ProxyOf(controller)->DeviceProfiles()) {
            const auto light =
                std::dynamic_pointer_cast<Profile::Templates::BirchProAir::BirchProAirRgbProfileInfo>(image);
            // Both conditions count: the index picks slot 32, and the cast makes sure the entry is
            // a light image before it is turned back into bytes.
            if (image->ProfileIndex == birchProAirLightSlot && light != nullptr) return light->Serialize();
        }
        ADD_FAILURE() << "no light image kept";
        return {};
    }
};

TEST_F(BirchProAirTest, StartUpReadsTheLightImageAtItsOffsetAndShowsItAsTheLightModel) {
    const auto controller = PlugShippedLoaded("BirchProAir");

    // The whole start-up conversation in order: one 0x09, nine reads for each of five slots, the
    // light read and one 0x0B, so 1 + 45 + 1 + 1 = 48 messages. Comparing the full list also
    // catches an extra, missing or reordered message.
    std::vector<Bytes> expected{{0x09}};
    for (const std::uint8_t slot : {1, 2, 3, 4, 5}) {
        // A slot of 480 bytes is read in chunks of 55 at offsets 0, 55 and so on up to 440. The
        // last one is shorter: at 440 (0x01B8) only 480 - 440 = 40 bytes remain, giving {0x04,
        // slot, 0x01, 0xB8, 0x28}.
        for (int offset = 0; offset < 480; offset += 55) {
            expected.push_back({0x04, slot, static_cast<std::uint8_t>(offset >> 8),
                                static_cast<std::uint8_t>(offset & 0xFF),
                                static_cast<std::uint8_t>(std::min(55, 480 - offset))});
        }
    }
    // The light read uses the same layout as the chunks: slot 32 (0x20), offset 3755 (0x0E, 0xAB),
    // length 21 (0x15). It fits in one message, so slot 32 is asked for once and only for the
    // image's own range.
    expected.push_back({0x04, 0x20, 0x0E, 0xAB, 0x15});
    expected.push_back({0x0B});
    ASSERT_EQ(expected.size(), 48u);
    EXPECT_EQ(Received(controller), expected) << "no one-byte heartbeat among the start-up reads";
    for (const auto& record : controller->Received()) EXPECT_EQ(record.Type, 15);

    const auto loaded = Calls("setProfile");
    ASSERT_THAT(loaded, SizeIs(1));
    const auto& payload = loaded[0].args.at(1);
    std::vector<std::string> ids;
    for (const auto& profile : payload["profiles"]) ids.push_back(profile["ProfileId"].get<std::string>());
    EXPECT_THAT(ids, ElementsAre("Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"));
    const auto light = LoadedModel("ProfileLight");
    EXPECT_THAT(JsonKeys(light), ElementsAre("ProfileId", "ProfileIndex", "LED"));
    // The expected model is parsed straight from the controller's memory, so a wrong offset or
    // length in the proxy's read shows up here as a difference.
    EXPECT_EQ(light, birchProAirLightModel(LightImage(controller)));
    EXPECT_EQ(payload["state"]["isLoading"], false);

    std::vector<std::int32_t> indexes;
    for (const auto& image : ProxyOf(controller)->DeviceProfiles()) indexes.push_back(image->ProfileIndex);
    EXPECT_THAT(indexes, ElementsAre(1, 2, 3, 4, 5, 32));
    // Serializing the kept image must give back the very bytes that were read; a save that
    // compares images would otherwise see changes nobody made.
    EXPECT_EQ(KeptLightImage(controller), LightImage(controller));

    EXPECT_THAT(LogLines(Level::Information), Contains("BirchProAir proxy initialization"));

    // Each current-profile answer logs the index held before it, not the one it brings.
    controller->SelectOnController(3);
    AdvanceByTicks(50ms);
    controller->SelectOnController(2);
    AdvanceByTicks(50ms);
    std::vector<std::string> currentLines;
    std::ranges::copy_if(LogLines(Level::Debug), std::back_inserter(currentLines),
                         [](const std::string& line) { return line.starts_with("Current profile index"); });
    // The first line comes from start-up. Selecting 3 then logs the 1 still held, and selecting 2
    // logs the 3 held by then; the final 2 appears in no line, so it is checked in the device
    // state below.
    EXPECT_THAT(currentLines,
                ElementsAre("Current profile index: 1", "Current profile index: 1", "Current profile index: 3"));
    EXPECT_EQ(ProxyOf(controller)->GetDeviceState().currentProfileIndex, 2);
}

TEST_F(BirchProAirTest, AReadChunkAnsweredTwiceLeavesOneEntryPerSlotInBothLists) {
    const auto controller = Unplugged("BirchProAir");
    // Set before PlugIn because the start-up reads begin with the arrival. Each answer then comes
    // a second time 2 ms later, and adding an entry per answer instead of per slot would leave
    // duplicates in the lists.
    controller->SetFaults({.AnswerTwice = true, .RepeatAfter = 2ms});
    PlugIn(controller);
    AdvanceUntilLoaded(controller);
    // Loading may end while repeats are still on their way; the extra time lets the late ones
    // arrive before the lists are checked.
    AdvanceByTicks(100ms);

    std::vector<std::string> ids;
    for (const auto& profile : ProxyOf(controller)->Profiles()) ids.push_back(profile->ProfileId.value_or(""));
    EXPECT_THAT(ids, ElementsAre("Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"));
    std::vector<std::int32_t> indexes;
    for (const auto& image : ProxyOf(controller)->DeviceProfiles()) indexes.push_back(image->ProfileIndex);
    EXPECT_THAT(indexes, ElementsAre(1, 2, 3, 4, 5, 32));
}

TEST_F(BirchProAirTest, ALightChangeOnTheControllerIsReadBackAtItsOffsetAndShown) {
    const auto controller = PlugShippedLoaded("BirchProAir");
    auto changed = LightImage(controller);
    // Flipping one bit makes the byte differ from the loaded one whatever that was, which a fixed
    // value could not promise.
    changed[birchProAirBrightnessAt] = static_cast<std::uint8_t>(changed[birchProAirBrightnessAt] ^ 0x40);
    // Reverses the 18 colour bytes and leaves mode, speed and brightness where they are, so a
    // reload that misplaced bytes within the image would be noticed.
    std::ranges::reverse(changed.begin() + 3, changed.end());
    // Guards the test itself: were both images to give the same model, the checks below would pass
    // without any reload.
    ASSERT_NE(birchProAirLightModel(changed), LoadedModel("ProfileLight"));

    controller->EditMemory(birchProAirLightSlot, birchProAirLightAt, changed);
    AdvanceByTicks(50ms);

    EXPECT_THAT(LogLines(Level::Information),
                Contains("ProfileChanged, profileNum: 32, offset: 3755, length: 21, try to reload..."));
    // The reload asks with 0x10 where start-up used 0x04, so filtering on that byte leaves out the
    // earlier reads. The range is again 3755 for 21 bytes, asked for exactly once.
    EXPECT_THAT(birchProAirStarting(Received(controller), 0x10), ElementsAre(Bytes{0x10, 0x20, 0x0E, 0xAB, 0x15}));
    const auto refreshes = Calls("ProfileRefresh");
    ASSERT_THAT(refreshes, SizeIs(1));
    EXPECT_EQ(refreshes[0].args.at(1)["profileId"], "ProfileLight");
    EXPECT_EQ(refreshes[0].args.at(1)["profile"], birchProAirLightModel(changed));
    // The page call and the proxy's two lists are checked separately: a refresh that reached only
    // the page would leave the next save comparing against the old image.
    EXPECT_EQ(KeptModel(controller, "ProfileLight"), birchProAirLightModel(changed));
    EXPECT_EQ(KeptLightImage(controller), changed);
}

TEST_F(BirchProAirTest, ALightNoticeOutsideTheImageIsRefusedAndReadsNothing) {
    struct Case {
        std::string name;
        Bytes notice;
        std::string warning;
    };
    // A notice holds 0x0F, the slot, then offset and length with the high byte first. The cases
    // sit at the edges of 3755 to 3775: offset 3754 with length 2 starts one byte early though it
    // overlaps the image, and 3755 + 22 = 3777 ends one byte past the allowed end of 3776.
    const std::vector<Case> cases{
        {"before the image",
         {0x0F, 0x20, 0x00, 0x00, 0x00, 0x15},
         "ProfileChanged refused, profileNum: 32, offset: 0, length: 21: the range leaves the profile"},
        {"just before the image",
         {0x0F, 0x20, 0x0E, 0xAA, 0x00, 0x02},
         "ProfileChanged refused, profileNum: 32, offset: 3754, length: 2: the range leaves the profile"},
        {"past the image",
         {0x0F, 0x20, 0x0E, 0xAB, 0x00, 0x16},
         "ProfileChanged refused, profileNum: 32, offset: 3755, length: 22: the range leaves the profile"},
    };
    const auto controller = PlugLoaded("BirchProAir");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same controller and log serve all cases, so only lines after this count belong to
        // the current notice.
        const auto warnings = LogLines(Level::Warning).size();

        controller->Emit(Padded(c.notice));
        AdvanceByTicks(50ms);

        const auto lines = LogLines(Level::Warning);
        EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(warnings), lines.end()),
                    ElementsAre(c.warning));
        // No 0x10 read may have been sent since the controller was plugged in, so a refused notice
        // from an earlier case cannot have caused a late read either.
        EXPECT_THAT(birchProAirStarting(Received(controller), 0x10), IsEmpty());
    }
}

TEST_F(BirchProAirTest, ALightSaveWritesOnlyTheChangedByteAtTheControllersOffset) {
    const auto controller = PlugShippedLoaded("BirchProAir");
    const auto slotBefore = controller->State().Memory.Slot(birchProAirLightSlot);
    auto model = LoadedModel("ProfileLight");
    const auto brightness = model["LED"]["Animation"]["Brightness"].get<int>();
    // Picks a value that surely differs from the loaded one: 60 when the brightness is already 50,
    // otherwise 50.
    model["LED"]["Animation"]["Brightness"] = brightness == 50 ? 60 : 50;
    // Taken after loading, so that the start-up reads are left out of the messages examined below.
    const auto sent = controller->ReceivedCount();

    // Saving the unchanged model comes first and must end in the warning without a write; the
    // changed one follows. Swapping them would make the old model a real change.
    Request("saveProfile", 1, LoadedModel("ProfileLight"));
    Request("saveProfile", 1, model);
    AdvanceByTicks(20ms);

    EXPECT_THAT(LogLines(Level::Warning), ElementsAre("No changes detected, skipping profile save."));
    // 3755 + 2 = 3757, or 0x0EAD, so the one expected write is 0x03, 0x20, 0x0E, 0xAD, length 0x01
    // and the new value.
    const auto at = birchProAirLightAt + birchProAirBrightnessAt;
    const auto value = static_cast<std::uint8_t>(model["LED"]["Animation"]["Brightness"].get<int>());
    std::vector<Bytes> since;
    for (const auto& record : controller->LastReceived(controller->ReceivedCount() - sent)) {
        // Two-byte 0xF2 heartbeats can fall into the span and are dropped; everything else must be
        // the single write.
        if (!(record.Bytes.size() == 2 && record.Bytes[0] == 0xF2)) since.push_back(record.Bytes);
    }
    EXPECT_THAT(since, ElementsAre(Padded({0x03, 0x20, static_cast<std::uint8_t>(at >> 8),
                                           static_cast<std::uint8_t>(at & 0xFF), 0x01, value})));
    auto expected = slotBefore;
    expected[at] = value;
    // The whole slot is compared with its earlier copy, not just the image, so a write that
    // touched a neighbouring byte would fail.
    EXPECT_EQ(controller->State().Memory.Slot(birchProAirLightSlot), expected);
    EXPECT_EQ(KeptModel(controller, "ProfileLight"), model);
}

TEST_F(BirchProAirTest, OnlyAnswersRetireTheHeadOfItsQueue) {
    struct Case {
        std::string name;
        Bytes message;
        bool answers;
    };
    // The flag says whether the message counts as an answer to the command at the head. The two
    // 0x06 messages differ only in their second byte: 0x00 retires the head, 0x01 leaves it
    // waiting.
    const std::vector<Case> cases{
        {"busy 06 01", {0x06, 0x01}, false},       {"light status answer 0E", {0x0E, 0x00}, false},
        {"change notice 0F", {0x0F, 0x30}, false}, {"plain ack 06 00", {0x06, 0x00}, true},
        {"ack with busy 61", {0x61, 0x01}, true},
    };
    const Bytes head{0x07, 0x02};
    const Bytes next{0x07, 0x03};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto controller = PlugLoaded("BirchProAir");
        const auto id = controller->Device()->InstanceId();
        // With the controller silent, the first switch stays at the head and the second waits
        // behind it, so the emitted message alone decides whether the queue moves on.
        controller->SetFaults({.NeverAnswer = true});
        Request("switchProfile", id, {{"profileIndex", "2"}});
        Request("switchProfile", id, {{"profileIndex", "3"}});
        AdvanceByTicks(20ms);
        const auto warnings = LogLines(Level::Warning).size();

        controller->Emit(Padded(c.message));
        AdvanceByTicks(20ms);

        const auto received = Received(controller);
        // The head must have been sent once in every case: a message that is no answer does not
        // cause it to be sent again within this span.
        EXPECT_EQ(std::ranges::count(received, head), 1);
        EXPECT_EQ(std::ranges::count(received, next), c.answers ? 1 : 0);
        const auto lines = LogLines(Level::Warning);
        const std::vector<std::string> newWarnings(lines.begin() + static_cast<std::ptrdiff_t>(warnings), lines.end());
        if (c.name == "busy 06 01") {
            EXPECT_THAT(newWarnings, ElementsAre("Device(" + std::to_string(id) + ") is busy now..."));
        }

        // The next case plugs in a new controller, so this one and its unanswered commands leave
        // first.
        Unplug(controller);
        ClearCalls();
    }
}

TEST_F(BirchProAirTest, TheEndOfAnUpdateFromThePackageTellsWhetherToCalibrate) {
    struct Case {
        std::string name;
        std::string firmwareDigits;
        std::string request;
        Json finished;
    };
    // The catalogue entry's calibration version is 1.4.6; the controller's packages are
    // not installed here and the picked file is none, so each update fails.
    const std::vector<Case> cases{
        {"older firmware", "0145", "requestToUpdate", Json::parse(R"({"ret":-1,"needToCalibrate":true})")},
        {"the calibration version", "0146", "requestToUpdate", Json::parse(R"({"ret":-1,"needToCalibrate":false})")},
        {"a picked file", "0120", "requestSelectFileToUpdate", Json::parse(R"({"ret":-1})")},
    };
    const TempFolder folder;
    const auto picked = folder.Path() / "picked.ufw";
    TempFolder::Write(picked, "no package");
    const auto picker = std::make_shared<RecordingFilePicker>();
    FilePickerBackendScope pickerScope(picker);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto controller = Unplugged("BirchProAir");
        // The digits are set before PlugIn so that the firmware version is already in place when
        // the start-up exchange takes place.
        controller->Update([&](ControllerState& state) { state.FirmwareDigits = c.firmwareDigits; });
        PlugIn(controller);
        AdvanceUntilLoaded(controller);
        if (c.request == "requestSelectFileToUpdate") picker->Pick(picked);

        Request(c.request, controller->Device()->InstanceId());
        // The library runs a picked file on a thread of its own, on the real clock.
        const auto until = std::chrono::steady_clock::now() + HangLimit;
        // Manual time drives the timers while the short real sleep lets the library's own thread
        // work. The real deadline ends the loop if no finish arrives, and the count below then
        // fails.
        do {
            AdvanceByTicks(100ms);
            std::this_thread::sleep_for(5ms);
        } while (Calls("UDiskUpgradeFinished").empty() && std::chrono::steady_clock::now() < until);
        // Time moves on before the counts are taken, so a second started or finished call within
        // this span would break the checks for exactly one.
        AdvanceByTicks(3100ms);

        ASSERT_THAT(Calls("UDiskUpgradeStarted"), SizeIs(1));
        const auto finished = Calls("UDiskUpgradeFinished");
        ASSERT_THAT(finished, SizeIs(1));
        EXPECT_EQ(finished[0].args.at(1), c.finished);

        Unplug(controller);
        // Without this the next case would find this case's finished call and leave its waiting
        // loop at once.
        ClearCalls();
    }
}

}  // namespace
}  // namespace Dravin::Testing
