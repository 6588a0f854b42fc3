/*
 * Checks what a saved RowanPro profile does to the controller's memory, the model its proxy keeps
 * and the log. A test takes the model that setProfile carried, changes it, sends it back as a
 * saveProfile request and advances time so that the writes go out. It then compares the packets
 * received, the slot's image and the kept model. The count of received messages has to be taken
 * after loading and before the request, or loading traffic would pass for the save's.
 */
#include "DiscoveryRig.h"

#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Devices/ProfileProxy.h"
#include "Core/Profile/Models/IProfileModel.h"
#include "Platform/Accessory/D4XDevice.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Platform::Accessory::D4XDevice;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Where the motor strengths of a RowanPro profile lie: after its 32-byte name.
constexpr std::size_t rowanProLeftMotorAt = 32;
// The image holds a strength, not the page's level: in these tests level 1 is stored as 25, level
// 3 as 75 and level 4 as 100.
constexpr std::size_t rowanProRightMotorAt = 33;

// A 60-byte write packet of one image byte.
Bytes rowanProWrite(std::uint8_t slot, std::size_t offset, std::uint8_t value) {
    // The offset goes high byte first. Slot 2, offset 32 and value 25 give 03 02 00 20 01 19, then
    // zeros.
    Bytes packet{0x03, slot, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset & 0xFF),
                 1,    value};
    // Whole messages are compared, so the zero padding is part of what a test expects.
    packet.resize(D4XDevice::MessageLength, 0);
    return packet;
}

// Keeps order and repeats, so a packet that was sent again shows up twice.
std::vector<Bytes> rowanProWrites(const std::vector<Bytes>& received) {
    std::vector<Bytes> writes;
    std::ranges::copy_if(received, std::back_inserter(writes),
                         [](const Bytes& m) { return !m.empty() && m[0] == 0x03; });
    return writes;
}

// On the shipped profiles, whose page models carry every value of their images.
class RowanProSaveTest : public DiscoveryTest {
protected:
    // The page's model of `profileId` as "setProfile" carried it.
    nlohmann::ordered_json PageModel(const std::string& profileId) const {
        // The first setProfile call is used, so the result is the model as first loaded, whatever
        // was saved since. With no such call, at() throws.
        const auto loaded = Calls("setProfile");
        for (const auto& profile : loaded.at(0).args.at(1)["profiles"]) {
            if (profile["ProfileId"] == profileId) return profile;
        }
        // ADD_FAILURE, because ASSERT macros return nothing and this method has a result. The test
        // goes on with a null model.
        ADD_FAILURE() << "setProfile carried no " << profileId;
        return nullptr;
    }

    // Looks the proxy up under the controller's present instance id. The callers use the result
    // unchecked, so the controller must be plugged in and its proxy made.
    static std::shared_ptr<Devices::ProfileProxy> ProxyOf(const Controller& controller) {
        return std::dynamic_pointer_cast<Devices::ProfileProxy>(Proxies().Find(controller->Device()->InstanceId()));
    }

    // What the controller received from message `from` on, heartbeats aside.
    static std::vector<Bytes> ReceivedSince(const Controller& controller, std::size_t from) {
        const auto received = Received(controller);
        std::vector<Bytes> since;
        // `from` must be an earlier ReceivedCount() of the same controller, since a start past the
        // end is undefined. The filter tests the size before it reads the first byte, so an empty
        // message is kept and never indexed.
        std::copy_if(received.begin() + static_cast<std::ptrdiff_t>(from), received.end(), std::back_inserter(since),
                     [](const Bytes& m) { return !(m.size() == 2 && m[0] == 0xF2); });
        return since;
    }

    // Serialises the proxy's profile anew on each call, so a result taken before a save can be
    // compared with one taken after it.
    static nlohmann::ordered_json KeptModel(const Controller& controller, const std::string& profileId) {
        for (const auto& profile : ProxyOf(controller)->Profiles()) {
            if (profile->ProfileId == profileId) return profile->ToJson();
        }
        return nullptr;
    }
};

// Taking leftMotor from level 3 to 1 changes byte 32 from 75 to 25 and no other, so a single
// one-byte packet is due.
TEST_F(RowanProSaveTest, OneChangedFieldIsWrittenAsItsOwnRangeAndTheSlotHoldsTheNewImage) {
    const auto controller = PlugShippedLoaded("RowanPro");
    const auto original = controller->State().Memory.Slot(2);
    ASSERT_EQ(original[rowanProLeftMotorAt], 75) << "the shipped Profile2 has its left motor at level 3";
    auto model = PageModel("Profile2");
    ASSERT_EQ(model["BasicInfo"]["motor"]["leftMotor"], 3);
    model["BasicInfo"]["motor"]["leftMotor"] = 1;
    const auto sent = controller->ReceivedCount();

    // The 1 is the instance id of the first controller plugged in.
    Request("saveProfile", 1, model);
    AdvanceByTicks(20ms);

    EXPECT_THAT(ReceivedSince(controller, sent), ElementsAre(rowanProWrite(2, rowanProLeftMotorAt, 25)));
    // Comparing the whole slot also catches a write that landed on another byte.
    auto expected = original;
    expected[rowanProLeftMotorAt] = 25;
    EXPECT_EQ(controller->State().Memory.Slot(2), expected);
    EXPECT_EQ(KeptModel(controller, "Profile2"), model);
    EXPECT_THAT(LogLines(Level::Warning), IsEmpty());
    EXPECT_THAT(Calls("setDeviceProfileIndex"), IsEmpty()) << "a save tells the page nothing";
}

TEST_F(RowanProSaveTest, AnUnchangedImageIsNotWrittenButThePageModelIsStillKept) {
    const auto controller = PlugShippedLoaded("RowanPro");
    auto model = PageModel("Profile2");
    ASSERT_EQ(model["BasicInfo"]["motor"]["ltMotor"], 4);
    // Any level from 4 up is the strongest: the model changes, its image does not.
    model["BasicInfo"]["motor"]["ltMotor"] = 5;
    const auto sent = controller->ReceivedCount();

    // Neither save changes the image. The first logs the warning; the second falls within the same
    // second and is only counted.
    Request("saveProfile", 1, PageModel("Profile2"));
    Request("saveProfile", 1, model);
    AdvanceByTicks(20ms);
    // The summary of counted lines appears once that second is over, so without this step the
    // second expected line would be missing.
    Advance(1s);

    EXPECT_THAT(ReceivedSince(controller, sent), IsEmpty());
    EXPECT_THAT(LogLines(Level::Warning),
                ElementsAre("No changes detected, skipping profile save.",
                            "1 more lines of \"No changes detected\" in the last second were counted, not written"));
    EXPECT_EQ(KeptModel(controller, "Profile2"), model);
}

TEST_F(RowanProSaveTest, ASecondSaveBeforeTheFirstIsAnsweredWritesOnlyWhatDiffersFromTheFirst) {
    const auto controller = PlugShippedLoaded("RowanPro");
    const auto original = controller->State().Memory.Slot(2);
    ASSERT_EQ(original[rowanProRightMotorAt], 25);
    // Set only after loading, which needs the controller's answers.
    controller->SetFaults({.NeverAnswer = true});
    auto first = PageModel("Profile2");
    first["BasicInfo"]["motor"]["leftMotor"] = 1;
    // Built on the first change, so the two saves differ in byte 33 alone (25 to 100). A
    // comparison with the controller's still unchanged slot would find byte 32 different as well.
    auto second = first;
    second["BasicInfo"]["motor"]["rightMotor"] = 4;

    Request("saveProfile", 1, first);
    AdvanceByTicks(20ms);
    Request("saveProfile", 1, second);
    AdvanceByTicks(20ms);
    // Answers resume before the time-out, so the repeated first packet succeeds and the second can
    // follow.
    controller->SetFaults({});
    AdvanceByTicks(1100ms);

    // Covers the whole connection, so the exact match below also shows that loading wrote nothing.
    const auto writes = rowanProWrites(Received(controller));
    const auto firstWrite = rowanProWrite(2, rowanProLeftMotorAt, 25);
    const auto secondWrite = rowanProWrite(2, rowanProRightMotorAt, 100);
    // The first packet went once unanswered and once more after its time-out.
    EXPECT_THAT(writes, ElementsAre(firstWrite, firstWrite, secondWrite));
    auto expected = original;
    expected[rowanProLeftMotorAt] = 25;
    expected[rowanProRightMotorAt] = 100;
    EXPECT_EQ(controller->State().Memory.Slot(2), expected);
    EXPECT_EQ(KeptModel(controller, "Profile2"), second);
}

TEST_F(RowanProSaveTest, ASaveOfAProfileNamingAnotherSlotIsRefusedAndLeavesNothingBehind) {
    const auto controller = PlugShippedLoaded("RowanPro");
    auto model = PageModel("Profile2");
    const auto kept = KeptModel(controller, "Profile2");
    model["BasicInfo"]["motor"]["leftMotor"] = 1;
    auto misnamed = model;
    // The id still says Profile2 while the index says slot 3, so the two contradict each other.
    misnamed["ProfileIndex"] = 3;
    const auto sent = controller->ReceivedCount();

    Request("saveProfile", 1, misnamed);
    AdvanceByTicks(20ms);

    EXPECT_THAT(LogLines(Level::Warning),
                ElementsAre("Save refused: the profile Profile2 does not name the slot 3; nothing was written"));
    EXPECT_THAT(ReceivedSince(controller, sent), IsEmpty());
    EXPECT_EQ(KeptModel(controller, "Profile2"), kept);
    // Slot 3 is the one the request named, so its profile must be untouched too.
    EXPECT_EQ(KeptModel(controller, "Profile3"), PageModel("Profile3"));

    // Nothing was cached either: the same change under its own slot is written.
    Request("saveProfile", 1, model);
    AdvanceByTicks(20ms);
    // Counted from before the refused save, so both requests together account for just this one
    // packet.
    EXPECT_THAT(ReceivedSince(controller, sent), ElementsAre(rowanProWrite(2, rowanProLeftMotorAt, 25)));
}

TEST_F(RowanProSaveTest, AProfileNameOfThePagesInARefusalIsCutAndEscaped) {
    PlugShippedLoaded("RowanPro");
    auto model = PageModel("Profile2");
    // Holds a line break with a made-up log line, a terminal escape, a null character and a
    // million letters. The null is added as its own string because a literal joined here would end
    // at it.
    const std::string forged =
        "P\r\n[2025-03-07 14:02:11.045] [INF] forged\x1b[2J" + std::string(1, '\0') + std::string(1'000'000, 'p');
    model["ProfileId"] = forged;

    Request("saveProfile", 1, model);
    AdvanceByTicks(20ms);

    EXPECT_THAT(LogLines(Level::Warning),
                ElementsAre("Save refused: the profile " + Architecture::Logger::UntrustedText::ForLog(forged) +
                            " does not name the slot 2; nothing was written"));
    const std::string line = LogLines(Level::Warning).front();
    // The searched set is a std::string with a length, so the null character counts as its fourth
    // member.
    EXPECT_EQ(line.find_first_of(std::string("\r\n\x1b", 3) + '\0'), std::string::npos);
    // The 256 bytes leave room for the fixed words around the name.
    EXPECT_LT(line.size(), Architecture::Logger::UntrustedText::MaxLogBytes + 256);
}

TEST_F(RowanProSaveTest, ASaveForASlotNotReadYetIsRefused) {
    // This loaded controller only supplies a page model; the second one never gets as far as
    // sending its own.
    PlugShippedLoaded("RowanPro");
    auto model = PageModel("Profile2");
    model["BasicInfo"]["motor"]["leftMotor"] = 1;
    const auto loading = Unplugged("RowanPro");
    // Set before plugging in, so that no profile read is ever answered.
    loading->SetFaults({.NeverAnswer = true});
    PlugIn(loading);
    AdvanceByTicks(20ms);
    const auto id = loading->Device()->InstanceId();
    // Taken after the loading attempt has begun, so its requests are not counted against the save.
    const auto sent = loading->ReceivedCount();

    Request("saveProfile", id, model);
    AdvanceByTicks(20ms);

    EXPECT_THAT(LogLines(Level::Warning),
                ElementsAre("Save refused: the profile Profile2 of slot 2 is not read from the controller yet; nothing "
                            "was written"));
    EXPECT_THAT(ReceivedSince(loading, sent), IsEmpty());
    EXPECT_THAT(Proxies().Find(id)->Profiles(), IsEmpty());
}

TEST_F(RowanProSaveTest, ASaveThatIsNoJsonFailsTheRequestAndTheBridgeLogsIt) {
    const auto controller = PlugShippedLoaded("RowanPro");
    const auto sent = controller->ReceivedCount();
    const auto kept = KeptModel(controller, "Profile2");

    // Text cut off after a comma, sent in place of a model.
    Request("saveProfile", 1, "{\"ProfileId\": \"Profile2\", ");
    AdvanceByTicks(20ms);

    EXPECT_THAT(LogLines(Level::Error), ElementsAre(HasSubstr("the text is not valid JSON")));
    EXPECT_THAT(ReceivedSince(controller, sent), IsEmpty());
    EXPECT_EQ(KeptModel(controller, "Profile2"), kept);
}

}  // namespace
}  // namespace Dravin::Testing
