/*
 * Runs the real profile proxy against a simulated controller and compares what each side ends up
 * with: the messages received, the controller's memory, the calls made to the page and the proxy's
 * two lists. Expected images and page models come from a template's own parser and image classes,
 * reached through the functions held in the test parameter, so one test body serves differing
 * layouts. A test loads a controller, snapshots its memory or message count, triggers a save or a
 * controller-side change, advances time and then compares. The snapshot has to come before the
 * trigger, and time has to advance before the results are read.
 */
#include "DiscoveryRig.h"

#include "Core/Architecture/Basic/BitConverter.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerState.h"
#include "Simulator/Controllers/ReceivedStep.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;
using Platform::Accessory::D4XDevice;
using Simulator::Controllers::MemoryEdit;
using Simulator::Controllers::ReceivedStep;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr std::uint8_t parsedLightSlot = 32;
// A packet carries five header bytes before its data, so 55 data bytes fill the 60-byte message
// exactly.
constexpr std::size_t parsedLightChunk = 55;

// A model whose light profile the page sees as its template's light model, and how the
// test reads that model independently of the proxy.
struct ParsedLightModel {
    std::string name;
    // Byte count read from each of slots 1 to 5; the light slot has its own length below.
    int basicLength = 0;
    int lightLength = 0;
    bool startupHeartbeat = false;
    // Start-up message count without the heartbeat, which the first test adds when
    // startupHeartbeat is set.
    std::size_t startupMessages = 0;
    std::string currentProfileLine;
    // Tells the save test whether to require the "Write Profile" debug line or to require that it
    // is absent.
    bool logsWrites = false;
    // The page model of a light image.
    std::function<Json(const Bytes&)> pageModelOf;
    // The light image a save of `model` makes over the controller's `current` image.
    std::function<Bytes(const Json& model, const Bytes& current)> imageOf;
    // The light bytes of a kept image, none when it is not the model's light image.
    std::function<std::optional<Bytes>(const Profile::Templates::IDeviceProfile&)> lightBytesOf;
    // The bytes of an image read from `bytes`, serialised again (a template may write a
    // field back otherwise than it holds it).
    std::function<Bytes(const Bytes&)> reserialized;
    // One colour of the first animation changed in a page model.
    std::function<void(Json&)> changeColour;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ParsedLightModel.
void PrintTo(const ParsedLightModel& model, std::ostream* out) { *out << model.name; }

// Parses raw light bytes into page JSON without going through the proxy. The index and id are set
// by hand because the bytes alone do not supply them here, and the result is compared with page
// models that carry an id.
template <typename Image, typename Parser>
Json parsedLightModelOf(const Bytes& bytes) {
    Image image(bytes, true);
    image.ProfileIndex = parsedLightSlot;
    image.ProfileId = "ProfileLight";
    Parser parser;
    return parser.ToProfileModel(image)->ToJson();
}

// Builds the image a save should produce. The current image is handed to the parser before the
// conversion, because the result is made over it and not from the page model alone. Image has to
// be the class ToDeviceProfile returns, since the cast result is dereferenced directly.
template <typename Image, typename Parser, typename Model>
Bytes parsedLightImageOf(const Json& model, const Bytes& current) {
    Parser parser;
    parser.OrginalProfile = std::make_shared<Image>(current, true);
    return std::dynamic_pointer_cast<Image>(parser.ToDeviceProfile(*Model::FromPageJson(model)))->Serialize();
}

template <typename Image>
Bytes parsedLightReserialized(const Bytes& bytes) {
    Image image(bytes, true);
    return image.Serialize();
}

template <typename Image>
std::optional<Bytes> parsedLightBytesOf(const Profile::Templates::IDeviceProfile& profile) {
    // The pointer form of the cast gives null for another class instead of throwing, which lets
    // the caller see a wrong image type as an empty result.
    const auto* image = dynamic_cast<const Image*>(&profile);
    if (image == nullptr) return std::nullopt;
    // Serialising writes into the image: a copy leaves the proxy's own alone.
    Image copy = *image;
    return copy.Serialize();
}

ParsedLightModel cedarProModel() {
    namespace Cedar = Profile::Templates::CedarPro;
    // The values are positional and must follow the field order of ParsedLightModel. The count of
    // 69 follows from the lengths: 588 bytes take 11 reads in each of five slots, 635 bytes take
    // 12, and two single-byte messages complete it (55 + 12 + 2).
    return {
        "CedarPro",
        588,
        635,
        false,
        69,
        "Current profile index: 1",
        false,
        parsedLightModelOf<Cedar::RgbProfileInfo, Cedar::Parsers::RgbProfileParser>,
        parsedLightImageOf<Cedar::RgbProfileInfo, Cedar::Parsers::RgbProfileParser, Cedar::Models::PageLightProfile>,
        parsedLightBytesOf<Cedar::RgbProfileInfo>,
        parsedLightReserialized<Cedar::RgbProfileInfo>,
        [](Json& model) {
            // The new hue lies on the other side of 180, so it always differs from the old one: 30
            // becomes 240, and 200 becomes 60.
            auto& colour = model["LED"]["Animations"][0]["Color"];
            colour["H"] = colour["H"].get<double>() < 180 ? 240.0 : 60.0;
        }};
}

ParsedLightModel birchProModel() {
    namespace Birch = Profile::Templates::BirchPro;
    // Here 518 bytes take 10 reads in each of five slots and 534 bytes take 10 more, so 50 + 10 +
    // 2 gives 62. The start-up heartbeat is counted separately and brings the total to 63.
    return {
        "BirchPro",
        518,
        534,
        true,
        62,
        "ReadCurrentProfileAck: 1 => 1",
        true,
        parsedLightModelOf<Birch::RgbProfileInfo, Birch::Parsers::RgbProfileParser>,
        parsedLightImageOf<Birch::RgbProfileInfo, Birch::Parsers::RgbProfileParser, Birch::Models::LightProfileModel>,
        parsedLightBytesOf<Birch::RgbProfileInfo>,
        parsedLightReserialized<Birch::RgbProfileInfo>,
        [](Json& model) {
            // This hue is an integer on a wider scale, so the replacement is an integer too. It
            // crosses 32768 and therefore always changes: 1000 becomes 40000, and 50000 becomes
            // 1000.
            auto& colour = model["Animations"][0]["Home"];
            colour["H"] = colour["H"].get<int>() < 32768 ? 40000 : 1000;
        }};
}

// Lists the read requests that cover a slot, with the offset high byte first and the last request
// shortened to what remains. For length 588 the eleventh request starts at 550, sent as 0x02 0x26,
// and asks for 38 bytes. A length of zero gives no requests.
std::vector<Bytes> parsedLightReads(std::uint8_t slot, int length) {
    std::vector<Bytes> reads;
    for (int offset = 0; offset < length; offset += static_cast<int>(parsedLightChunk)) {
        reads.push_back({0x04, slot, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset & 0xFF),
                         static_cast<std::uint8_t>(std::min(static_cast<int>(parsedLightChunk), length - offset))});
    }
    return reads;
}

// The 60-byte write packets of `bytes` at `offset` of `slot`.
std::vector<Bytes> parsedLightWrites(std::uint8_t slot, std::size_t offset, const Bytes& bytes) {
    std::vector<Bytes> writes;
    // The offset in a packet is counted from the start of the slot, not of `bytes`. Sixty bytes at
    // offset 100 give one packet at 100 with 55 bytes and one at 155 with 5.
    for (std::size_t at = 0; at < bytes.size(); at += parsedLightChunk) {
        const std::size_t length = std::min(parsedLightChunk, bytes.size() - at);
        const std::size_t start = offset + at;
        Bytes packet{0x03, slot, static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start & 0xFF),
                     static_cast<std::uint8_t>(length)};
        packet.insert(packet.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        // A short last packet is filled with zeros to the full message length; its length byte
        // still counts the data alone.
        packet.resize(D4XDevice::MessageLength, 0);
        writes.push_back(std::move(packet));
    }
    return writes;
}

// Gives the tests a view of the proxy's two parallel lists, page models in Profiles() and device
// images in DeviceProfiles(). The helpers keep list order and duplicates, so a comparison also
// catches a misplaced or repeated entry.
class ParsedLightProxyTest : public DiscoveryTest, public ::testing::WithParamInterface<ParsedLightModel> {
protected:
    // The cast gives null when the found proxy is not a ProfileProxy. The other helpers
    // dereference the result at once, so the controller must already be loaded.
    static std::shared_ptr<Devices::ProfileProxy> ProxyOf(const Controller& controller) {
        return std::dynamic_pointer_cast<Devices::ProfileProxy>(Proxies().Find(controller->Device()->InstanceId()));
    }

    // Returning by value makes this a snapshot: one taken before a save keeps the old bytes for
    // comparison afterwards.
    static Bytes LightMemory(const Controller& controller) { return controller->State().Memory.Slot(parsedLightSlot); }

    // The page's model of `profileId` as the first "setProfile" carried it.
    Json PageModel(const std::string& profileId) const {
        // Later refreshes do not change this result, so it remains the page's start-up view for
        // the whole test. `at` throws if no such call was made.
        const auto loaded = Calls("setProfile");
        for (const auto& profile : loaded.at(0).args.at(1)["profiles"]) {
            if (profile["ProfileId"] == profileId) return profile;
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and a null JSON goes back to the caller.
        ADD_FAILURE() << "setProfile carried no " << profileId;
        return nullptr;
    }

    // Reads the proxy's own entry, not what was sent to the page. An id that is not in the list
    // gives a null JSON, which then fails the comparison.
    static Json KeptModel(const Controller& controller, const std::string& profileId) {
        for (const auto& profile : ProxyOf(controller)->Profiles()) {
            if (profile->ProfileId == profileId) return profile->ToJson();
        }
        return nullptr;
    }

    static std::vector<std::string> KeptIds(const Controller& controller) {
        std::vector<std::string> ids;
        for (const auto& profile : ProxyOf(controller)->Profiles()) ids.push_back(profile->ProfileId.value_or(""));
        return ids;
    }

    static std::vector<std::int32_t> ImageIndexes(const Controller& controller) {
        std::vector<std::int32_t> indexes;
        for (const auto& image : ProxyOf(controller)->DeviceProfiles()) indexes.push_back(image->ProfileIndex);
        return indexes;
    }

    // The bytes of the kept light image, none when there is no image of the model's class.
    std::optional<Bytes> KeptLightBytes(const Controller& controller) const {
        for (const auto& image : ProxyOf(controller)->DeviceProfiles()) {
            // The first image with the light's index decides the result; if it has another class,
            // the search does not go on.
            if (image->ProfileIndex == parsedLightSlot) return GetParam().lightBytesOf(*image);
        }
        return std::nullopt;
    }

    // What the controller received from message `from` on, heartbeats aside.
    static std::vector<Bytes> ReceivedSince(const Controller& controller, std::size_t from) {
        const auto received = Received(controller);
        std::vector<Bytes> since;
        // Only two-byte 0xF2 messages are dropped. The single-byte 0xF2 sent at start-up would
        // stay in the result. `from` must not exceed the number of messages received.
        std::copy_if(received.begin() + static_cast<std::ptrdiff_t>(from), received.end(), std::back_inserter(since),
                     [](const Bytes& m) { return !(m.size() == 2 && m[0] == 0xF2); });
        return since;
    }

    // Saves `page` as the light and gives the light's bytes on the controller after; a save
    // that wrote nothing fails the test.
    Bytes SaveLight(const Controller& controller, const Json& page) {
        // Counted before the request, so that messages from loading or from an earlier save are
        // not taken for this one's.
        const auto written = controller->ReceivedCount();
        Request("saveProfile", controller->Device()->InstanceId(), page);
        AdvanceByTicks(50ms);
        EXPECT_THAT(ReceivedSince(controller, written), Not(IsEmpty())) << "nothing was written";
        return LightMemory(controller);
    }
};

TEST_P(ParsedLightProxyTest, AtStartEverySlotIsReadInOrderAndTheLightReachesThePageAsItsModel) {
    const auto& model = GetParam();
    const auto controller = PlugShippedLoaded(model.name);

    std::vector<Bytes> expected;
    // The complete message log is compared below, so the order of these pushes is the required
    // order on the wire.
    if (model.startupHeartbeat) expected.push_back({0xF2});
    expected.push_back({0x09});
    for (const std::uint8_t slot : {1, 2, 3, 4, 5}) {
        const auto reads = parsedLightReads(slot, model.basicLength);
        expected.insert(expected.end(), reads.begin(), reads.end());
    }
    const auto light = parsedLightReads(parsedLightSlot, model.lightLength);
    expected.insert(expected.end(), light.begin(), light.end());
    expected.push_back({0x0B});
    // Checks the generated list against the count written by hand in the parameter, so an error in
    // parsedLightReads cannot hide by matching itself.
    ASSERT_EQ(expected.size(), model.startupMessages + (model.startupHeartbeat ? 1 : 0));
    EXPECT_EQ(Received(controller), expected);

    const auto loaded = Calls("setProfile");
    ASSERT_THAT(loaded, SizeIs(1));
    std::vector<std::string> ids;
    for (const auto& profile : loaded[0].args.at(1)["profiles"]) ids.push_back(profile["ProfileId"].get<std::string>());
    EXPECT_THAT(ids, ElementsAre("Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"));
    // The page must get the same model as a separate parse of the controller's current bytes.
    EXPECT_EQ(PageModel("ProfileLight"), model.pageModelOf(LightMemory(controller)));
    EXPECT_EQ(loaded[0].args[1]["state"]["currentProfileIndex"], 1);

    EXPECT_THAT(ImageIndexes(controller), ElementsAre(1, 2, 3, 4, 5, 32));
    // An empty optional never equals a byte vector, so a missing image or one of the wrong class
    // fails here without being dereferenced.
    EXPECT_EQ(KeptLightBytes(controller), model.reserialized(LightMemory(controller)));
    EXPECT_THAT(LogLines(Level::Debug), Contains(model.currentProfileLine));
    EXPECT_THAT(LogLines(Level::Information), Contains(model.name + " proxy initialization"));
}

TEST_P(ParsedLightProxyTest, ALightSaveWritesOnlyTheChangedRangeOverTheControllersImage) {
    const auto& model = GetParam();
    const auto controller = PlugShippedLoaded(model.name);
    const auto id = controller->Device()->InstanceId();
    const auto original = LightMemory(controller);
    // The shipped light comes back from the page as it is.
    const auto saved = PageModel("ProfileLight");
    // The skipped save below depends on this: only if the page model converts back to the
    // identical bytes can the save find nothing to write.
    ASSERT_EQ(model.imageOf(saved, original), original);
    const auto sent = controller->ReceivedCount();

    Request("saveProfile", id, saved);
    AdvanceByTicks(20ms);

    EXPECT_THAT(ReceivedSince(controller, sent), IsEmpty());
    EXPECT_THAT(LogLines(Level::Warning), ElementsAre("No changes detected, skipping profile save."));

    const auto before = LightMemory(controller);
    auto changed = saved;
    model.changeColour(changed);
    const auto image = model.imageOf(changed, original);
    // The backward comparison below lines up the two ends, which gives a usable index only when
    // both images have the same size.
    ASSERT_EQ(image.size(), before.size());
    const auto first = static_cast<std::size_t>(std::ranges::mismatch(image, before).in1 - image.begin());
    // Stops the test when the images are equal; otherwise the subtraction for `last` would wrap
    // below zero.
    ASSERT_LT(first, image.size()) << "the colour changes the image";
    // Comparing from the back finds the last differing byte. If bytes 3 and 8 of a 100-byte image
    // differ, `first` is 3, `fromEnd` stands 91 places in, and `last` is 100 - 1 - 91 = 8. The
    // range is then bytes 3 to 8, including the unchanged ones between.
    const auto fromEnd = std::ranges::mismatch(image.rbegin(), image.rend(), before.rbegin(), before.rend()).in1;
    const auto last = image.size() - 1 - static_cast<std::size_t>(fromEnd - image.rbegin());
    const Bytes range(image.begin() + static_cast<std::ptrdiff_t>(first),
                      image.begin() + static_cast<std::ptrdiff_t>(last + 1));
    ASSERT_LT(range.size(), image.size() / 2) << "one colour is a small part of the image";
    const auto written = controller->ReceivedCount();

    Request("saveProfile", id, changed);
    AdvanceByTicks(50ms);

    // One continuous range is expected, starting at the first changed byte and not at a chunk
    // boundary.
    EXPECT_EQ(ReceivedSince(controller, written), parsedLightWrites(parsedLightSlot, first, range));
    EXPECT_EQ(LightMemory(controller), image);
    EXPECT_EQ(KeptModel(controller, "ProfileLight"), changed);
    const auto writeLine = fmt::format("Write Profile start from {0}, len: {1}, data: {2}", first, range.size(),
                                       Architecture::Basic::BitConverter::ToString(range));
    if (model.logsWrites) {
        EXPECT_THAT(LogLines(Level::Debug), Contains(writeLine));
    } else {
        EXPECT_THAT(LogLines(Level::Debug), Not(Contains(HasSubstr("Write Profile"))));
    }
    // The single warning is the one from the skipped save; the real save must add none.
    EXPECT_THAT(LogLines(Level::Warning), SizeIs(1));
}

TEST_P(ParsedLightProxyTest, ALightChangeOnTheControllerReplacesBothEntriesAndReachesThePageAsAModel) {
    const auto& model = GetParam();
    const auto controller = PlugShippedLoaded(model.name);
    const auto original = LightMemory(controller);
    // Bytes of the first animation, each one changed.
    constexpr std::uint16_t editAt = 1;
    Bytes edit(original.begin() + editAt, original.begin() + editAt + 8);
    // XOR with a nonzero value changes every byte whatever it held: 0x00 becomes 0x55 and 0xFF
    // becomes 0xAA.
    for (auto& byte : edit) byte ^= 0x55;
    // Ties the memory edit to the heartbeat message, so the light changes on the controller
    // without any save from the page.
    controller->SetReceivedSteps(
        {ReceivedStep{.Message = {0xF2, 0x00}, .Edit = MemoryEdit{parsedLightSlot, editAt, edit}}});

    // One full heartbeat interval has to pass before the edit can happen; the extra 100 ms leaves
    // time for the proxy to react and refresh the page.
    AdvanceByTicks(Devices::DeviceProxy::HeartbeatInterval + 100ms);

    const auto now = LightMemory(controller);
    ASSERT_NE(now, original);
    const auto refreshes = Calls("ProfileRefresh");
    ASSERT_THAT(refreshes, SizeIs(1));
    const auto& refresh = refreshes[0].args.at(1);
    EXPECT_EQ(refresh["profileId"], "ProfileLight");
    EXPECT_EQ(refresh["profile"], model.pageModelOf(now));
    // PageModel still gives the start-up model, so this shows that the edited bytes really alter
    // what the page sees.
    EXPECT_NE(refresh["profile"], PageModel("ProfileLight"));

    EXPECT_THAT(KeptIds(controller),
                ElementsAre("Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"));
    EXPECT_EQ(KeptModel(controller, "ProfileLight"), refresh["profile"]);
    EXPECT_THAT(ImageIndexes(controller), ElementsAre(1, 2, 3, 4, 5, 32));
    // The kept image is the new one (its bytes are the controller's, as the image writes them).
    const auto kept = KeptLightBytes(controller);
    ASSERT_TRUE(kept.has_value());
    // Parsed models are compared instead of raw bytes, because the image may write an edited field
    // back differently from how the controller holds it.
    EXPECT_EQ(model.pageModelOf(*kept), refresh["profile"]);
}

TEST_P(ParsedLightProxyTest, AReadChunkAnsweredTwiceLeavesOneEntryPerSlotInBothLists) {
    const auto controller = Unplugged(GetParam().name);
    // The fault is set before plugging in, so that it already applies to the start-up reads that
    // fill both lists.
    controller->SetFaults({.AnswerTwice = true, .RepeatAfter = 2ms});
    PlugIn(controller);
    AdvanceUntilLoaded(controller);
    // Gives repeated answers that arrive after loading time to be handled, so a late duplicate
    // entry would show up below.
    AdvanceByTicks(100ms);

    EXPECT_THAT(KeptIds(controller),
                ElementsAre("Profile1", "Profile2", "Profile3", "Profile4", "ProfileShift", "ProfileLight"));
    EXPECT_THAT(ImageIndexes(controller), ElementsAre(1, 2, 3, 4, 5, 32));
}

// The name becomes part of each test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Models, ParsedLightProxyTest, ::testing::Values(cedarProModel(), birchProModel()),
                         [](const ::testing::TestParamInfo<ParsedLightModel>& info) { return info.param.name; });

// The models whose page may leave an animation or an ambient colour out as null.
class NullLightPartsTest : public ParsedLightProxyTest {};

TEST_P(NullLightPartsTest, ANullAnimationAndANullAmbientColourReachTheControllerAsEmptyOnes) {
    const auto& model = GetParam();
    const auto controller = PlugShippedLoaded(model.name);
    const auto original = LightMemory(controller);
    const auto shown = PageModel("ProfileLight");
    auto nulled = shown;
    nulled["Animations"][1] = nullptr;
    nulled["Animations"][3]["Ambient"]["RGBs"][5] = nullptr;
    auto emptied = shown;
    emptied["Animations"][1] = Json::object();
    emptied["Animations"][3]["Ambient"]["RGBs"][5] = Json::object();
    // The expected image comes from empty objects in the same places, which makes null and an
    // empty object equivalent for a save.
    const auto image = model.imageOf(emptied, original);

    const auto memory = SaveLight(controller, nulled);

    EXPECT_EQ(memory, image);
    // Animation 1 is written as zeros but for the single-colour brightness the controller
    // reported; the sixth ambient colour of animation 3 as zeros.
    for (std::size_t at = 105; at < 210; ++at) {
        const bool reported = at == 105 + 1 || at == 105 + 13 || at == 105 + 25;
        EXPECT_EQ(memory[at], reported ? original[at] : 0) << at;
    }
    // Animation 3 starts at 3 * 105 = 315, which puts the four bytes of this colour at offsets 407
    // to 410.
    EXPECT_EQ(Bytes(memory.begin() + 315 + 92, memory.begin() + 315 + 96), Bytes(4, 0));
    // Without nonzero bytes beforehand, the zeros checked above would not prove that the save
    // wrote them.
    EXPECT_NE(Bytes(original.begin() + 105, original.begin() + 210), Bytes(105, 0)) << "the shipped light is not empty";
    // The neighbouring animation 2 must come through unchanged, so the clearing does not run past
    // its block.
    EXPECT_EQ(Bytes(memory.begin() + 210, memory.begin() + 315), Bytes(original.begin() + 210, original.begin() + 315));
    EXPECT_THAT(LogLines(Level::Error), IsEmpty());
}

// The pedestal module's reserve is the controller's: a page that leaves it null saves the
// bytes the controller holds there.
TEST_P(NullLightPartsTest, ANullReserveReachesTheControllerAsTheBytesItHolds) {
    const auto& model = GetParam();
    // The five reserve bytes begin at 525 + 4 = 529 and end at 534, the full light length, so they
    // are the last bytes of the image.
    constexpr std::size_t pedestalAt = 525;
    const Bytes reserve{0x11, 0x22, 0x33, 0x44, 0x55};
    const auto controller = PlugShippedLoaded(model.name, [&](Simulator::Controllers::ControllerState& state) {
        state.Memory.Write(parsedLightSlot, pedestalAt + 4, reserve);
    });
    const auto original = LightMemory(controller);
    const auto shown = PageModel("ProfileLight");
    // Confirms that the bytes placed in memory reached the page, so the null set below really
    // takes something away.
    ASSERT_EQ(shown["ExtendModule"]["ReserveBytes"], Json(reserve));
    auto saved = shown;
    saved["ExtendModule"]["ReserveBytes"] = nullptr;
    // Some other field has to change, or the save could be skipped as unchanged and SaveLight
    // would fail. A value of 9 becomes 8 and any other becomes 9, so the result always differs.
    saved["ExtendModule"]["WrielessSleepTime"] = shown["ExtendModule"]["WrielessSleepTime"].get<int>() == 9 ? 8 : 9;
    auto withReserve = saved;
    withReserve["ExtendModule"]["ReserveBytes"] = Json(reserve);
    const auto image = model.imageOf(withReserve, original);

    const auto memory = SaveLight(controller, saved);

    EXPECT_EQ(memory, image);
    EXPECT_EQ(Bytes(memory.begin() + pedestalAt + 4, memory.end()), reserve);
    EXPECT_NE(memory[pedestalAt + 1], original[pedestalAt + 1]) << "the page's sleep time is written";
    // The proxy keeps the model as the page sent it, with the reserve still null; the controller's
    // bytes are filled in only in the image.
    EXPECT_EQ(KeptModel(controller, "ProfileLight"), saved);
    EXPECT_THAT(LogLines(Level::Error), IsEmpty());
}

// Tests declared on the base fixture do not run again for this derived one; only the two null
// cases are instantiated here.
INSTANTIATE_TEST_SUITE_P(Models, NullLightPartsTest, ::testing::Values(birchProModel()),
                         [](const ::testing::TestParamInfo<ParsedLightModel>& info) { return info.param.name; });

}  // namespace
}  // namespace Dravin::Testing
