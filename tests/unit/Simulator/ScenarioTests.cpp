/*
 * Parses scenarios from JSON, checking the values read and the exact text of each refusal, then
 * lets a runner carry scenarios out against simulated controllers. The runner's timing is driven
 * by a manual clock, so a test advances to just before a due time and then onto it. Dumps are
 * different: a separate thread writes them in real time, so tests poll the files for the state
 * they expect. Device events are static, which is why handlers that capture a test's locals are
 * removed before the test ends.
 */
#include "Platform/Accessory/D4XDeviceAddedEvent.h"
#include "Simulator/BootCode/BootBlock.h"
#include "Simulator/Controllers/ControllerDump.h"
#include "Simulator/Controllers/DumpWriter.h"
#include "Simulator/Controllers/FirmwareLink.h"
#include "Simulator/Controllers/Scenario.h"
#include "Simulator/Controllers/ScenarioRunner.h"
#include "Platform/GamingInput/Gamepad.h"
#include "Platform/GamingInput/RawGameController.h"
#include "SimulatorRig.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/TempFolder.h"
#include "fixtures/HangLimit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Platform::Accessory::GameControllerViews;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::DumpWriter;
using Dravin::Simulator::Controllers::FirmwareKeysFor;
using Dravin::Simulator::Controllers::Scenario;
using Dravin::Simulator::Controllers::ScenarioError;
using Dravin::Simulator::Controllers::ScenarioRunner;
using Dravin::Simulator::Controllers::SendFailure;
using Dravin::Simulator::Controllers::Simulator;
using Dravin::Testing::HangLimit;
using Dravin::Testing::Padded;
using nlohmann::json;
using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Only a ScenarioError counts as a refusal. A text that is not JSON at all throws from json::parse
// and fails the test, so a typing slip in a case cannot pass for an expected failure.
std::string FailureOf(const std::string& text) {
    try {
        Scenario::Parse(json::parse(text));
    } catch (const ScenarioError& e) {
        return e.what();
    }
    return "<accepted>";
}

// The dump in `file` once `done` holds for it, or the last one read when the wait gives up: the runner
// writes its dumps on a thread of its own.
json DumpWhen(const std::filesystem::path& file, const std::function<bool(const json&)>& done) {
    // Stays null if the file never appears before the limit.
    json dump;
    // The limit runs on the real clock, since advancing the manual one would not make the writer's
    // thread any faster.
    const auto until = std::chrono::steady_clock::now() + HangLimit;
    do {
        if (std::filesystem::exists(file)) {
            // Parsing throws on a file that is cut short, so this relies on each dump showing up
            // whole.
            dump = json::parse(std::ifstream(file));
            if (done(dump)) break;
        }
        std::this_thread::sleep_for(milliseconds{2});
    } while (std::chrono::steady_clock::now() < until);
    return dump;
}

}  // namespace

TEST(Scenario, ReadsEveryMemberOfAController) {
    // The second controller sets nearly every member at once, even ones that make no sense
    // together, such as `neverAnswer` with `answerTwice`. Only the reading is under test here;
    // nothing is plugged in.
    const auto scenario = Scenario::Parse(json::parse(R"({"controllers": [
        {"model": "RowanPro"},
        {"model": "BirchProAir", "productId": 4866, "firmware": "0215", "dongle": "0100", "hardwareMinor": 30,
         "views": ["RacingWheel", "FlightStick"], "inputRate": 125, "oldFirmwareReports": true, "answerHeartbeats": true, "noticeAfterSwitch": true,
         "plugAt": 10, "unplugAt": 500, "replugAt": 900, "xinputAt": 950, "xinputSwitchFails": true, "xinputProductId": 9730,
         "replugAtResetOf": 2, "keylessBoot": true, "bootMode": true, "resetDowntime": 250,
         "faults": {"answerDelay": 1500, "answerTwice": true, "repeatAfter": 20, "neverAnswer": true, "busy": true,
                    "answerLength": 61, "sendFails": "invalidHandle", "versionReadFails": true,
                    "overlongAnswerTo": "04 20 01F7"}},
        {"model": "Maple", "xinputMode": true, "plugAtResetOf": 0}]})"));
    ASSERT_EQ(scenario.Controllers.size(), 3u);
    // The first controller gives just its model, so the checks on it pin down the defaults:
    // plugged at 0, a Gamepad view, answers of 60 bytes and a reset downtime of 1500 ms.
    const auto& bare = scenario.Controllers[0];
    EXPECT_EQ(bare.Model, "RowanPro");
    EXPECT_FALSE(bare.ProductId);
    EXPECT_EQ(bare.PlugAt, milliseconds{0});
    EXPECT_FALSE(bare.UnplugAt);
    EXPECT_FALSE(bare.XInputMode || bare.XInputAt || bare.XInputSwitchFails || bare.XInputProductId);
    EXPECT_EQ(bare.Views, (GameControllerViews{.Gamepad = true}));
    EXPECT_EQ(bare.Faults.AnswerLength, 60u);
    EXPECT_FALSE(bare.PlugAtResetOf || bare.ReplugAtResetOf || bare.KeylessBoot || bare.BootMode);
    EXPECT_EQ(bare.ResetDowntime, milliseconds{1500});
    const auto& full = scenario.Controllers[1];
    // JSON has no hexadecimal numbers, so the text holds 4866 for 0x1302, and further down 9730
    // for 0x2602.
    EXPECT_EQ(full.ProductId, 0x1302);
    EXPECT_EQ(full.FirmwareDigits, "0215");
    EXPECT_EQ(full.DongleDigits, "0100");
    EXPECT_EQ(full.HardwareMinor, 30);
    EXPECT_EQ(full.Views, (GameControllerViews{.RacingWheel = true, .FlightStick = true}));
    EXPECT_EQ(full.InputRate, 125u);
    EXPECT_TRUE(full.OldFirmwareReports && full.AnswerHeartbeats && full.NoticeAfterSwitch);
    EXPECT_EQ(full.ReplugAt, milliseconds{900});
    EXPECT_EQ(full.Faults.AnswerDelay, milliseconds{1500});
    EXPECT_EQ(full.Faults.RepeatAfter, milliseconds{20});
    EXPECT_TRUE(full.Faults.AnswerTwice && full.Faults.NeverAnswer && full.Faults.Busy && full.Faults.VersionReadFails);
    EXPECT_EQ(full.Faults.AnswerLength, 61u);
    EXPECT_EQ(full.Faults.SendFails, SendFailure::InvalidHandle);
    // Spaces between byte pairs are optional: "04 20 01F7" reads as four bytes.
    EXPECT_EQ(full.Faults.OverlongAnswerTo, (std::vector<std::uint8_t>{0x04, 0x20, 0x01, 0xF7}));
    EXPECT_TRUE(bare.Faults.OverlongAnswerTo.empty());
    EXPECT_EQ(full.XInputAt, milliseconds{950});
    EXPECT_TRUE(full.XInputSwitchFails);
    EXPECT_EQ(full.XInputProductId, 0x2602);
    EXPECT_FALSE(full.XInputMode);
    EXPECT_EQ(full.ReplugAtResetOf, 2u);
    EXPECT_FALSE(full.PlugAtResetOf);
    EXPECT_TRUE(full.KeylessBoot && full.BootMode);
    EXPECT_EQ(full.ResetDowntime, milliseconds{250});
    EXPECT_TRUE(scenario.Controllers[2].XInputMode);
    // Index 0 names a real controller, so it must come back as a given 0 and not be mistaken for
    // an absent member.
    EXPECT_EQ(scenario.Controllers[2].PlugAtResetOf, 0u);
}

TEST(Scenario, RefusesABrokenScenarioSayingWhereAndWhy) {
    // Each pair is a scenario and the whole message expected for it, which starts with the path of
    // the member at fault, list indexes included. Only one failure is reported: the case with both
    // a stray `busy` and a stray `extra` names just the one inside the controller. Times are
    // checked against each other as well as alone, so an `unplugAt` of 50 is refused after a
    // `plugAt` of 100.
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "scenario: expected an object"},
        {R"({})", "controllers: expected a list"},
        {R"({"controllers": [{"model": "RowanPro"}, {"model": "Birch", "plugAt": "soon"}]})",
         "controllers[1].plugAt: expected a number"},
        {R"({"controllers": [{"model": "RowanPro", "plugAt": -5}]})",
         "controllers[0].plugAt: expected a whole number of 0 or more"},
        {R"({"controllers": [{}]})", "controllers[0].model: missing"},
        {R"({"controllers": [{"model": "Oak"}]})",
         "controllers[0].model: no simulated controller model is called \"Oak\""},
        {R"({"controllers": [{"model": "Maple", "colour": "red"}]})", "controllers[0].colour: unknown member"},
        {R"({"controllers": [{"model": "Maple", "firmware": "12"}]})", "controllers[0].firmware: expected four digits"},
        {R"({"controllers": [{"model": "Maple", "productId": 70000}]})",
         "controllers[0].productId: expected a number up to 65535"},
        {R"({"controllers": [{"model": "Maple", "faults": {"sendFails": "sometimes"}}]})",
         "controllers[0].faults.sendFails: expected none, notConnected, invalidHandle or other"},
        {R"({"controllers": [{"model": "Maple", "views": "Gamepad"}]})",
         "controllers[0].views: expected a list of Gamepad, RacingWheel, ArcadeStick or FlightStick"},
        {R"({"controllers": [{"model": "Maple", "views": ["Gamepad", "Joystick"]}]})",
         "controllers[0].views[1]: expected Gamepad, RacingWheel, ArcadeStick or FlightStick"},
        {R"({"controllers": [{"model": "Maple", "faults": {"late": true}}]})",
         "controllers[0].faults.late: unknown member"},
        {R"({"controllers": [{"model": "Maple", "faults": {"overlongAnswerTo": "03 02"}}]})",
         "controllers[0].faults.overlongAnswerTo: expected the bytes a read (04 or 10) begins with"},
        {R"({"controllers": [{"model": "Maple", "faults": {"overlongAnswerTo": "04 2"}}]})",
         "controllers[0].faults.overlongAnswerTo: expected bytes as pairs of hexadecimal digits, such as \"03 02\""},
        {R"({"controllers": [{"model": "Maple", "plugAt": 100, "unplugAt": 50}]})",
         "controllers[0].unplugAt: comes before plugAt"},
        {R"({"controllers": [{"model": "Maple", "replugAt": 50}]})",
         "controllers[0].replugAt: needs an earlier unplugAt"},
        {R"({"controllers": [{"model": "Maple", "busy": 1}], "extra": 1})", "controllers[0].busy: unknown member"},
        {R"({"controllers": [], "from": "later"})", "from: expected start or listening"},
        {R"({"controllers": [{"model": "Maple", "xinputMode": 1}]})",
         "controllers[0].xinputMode: expected true or false"},
        {R"({"controllers": [{"model": "Maple", "plugAt": 100, "xinputAt": 100}]})",
         "controllers[0].xinputAt: needs to come after plugAt"},
        {R"({"controllers": [{"model": "Maple", "xinputMode": true, "xinputAt": 100}]})",
         "controllers[0].xinputAt: cannot switch a controller plugged in XInput mode"},
        {R"({"controllers": [{"model": "Maple", "xinputSwitchFails": true}]})",
         "controllers[0].xinputSwitchFails: needs an xinputAt"},
        {R"({"controllers": [{"model": "Maple", "xinputProductId": 65536}]})",
         "controllers[0].xinputProductId: expected a number up to 65535"},
        {R"({"controllers": [{"model": "Maple", "bootMode": "yes"}]})",
         "controllers[0].bootMode: expected true or false"},
        {R"({"controllers": [{"model": "Maple", "keylessBoot": 1}]})",
         "controllers[0].keylessBoot: expected true or false"},
        {R"({"controllers": [{"model": "Maple", "resetDowntime": -1}]})",
         "controllers[0].resetDowntime: expected a whole number of 0 or more"},
        {R"({"controllers": [{"model": "Maple"}, {"model": "Maple", "plugAtResetOf": 1}]})",
         "controllers[1].plugAtResetOf: cannot be the controller's own index"},
        {R"({"controllers": [{"model": "Maple"}, {"model": "Maple", "replugAtResetOf": 2}]})",
         "controllers[1].replugAtResetOf: expected the index of another controller, below 2"},
        {R"({"controllers": [{"model": "Maple", "replugAtResetOf": "first"}]})",
         "controllers[0].replugAtResetOf: expected a number"},
        {R"({"controllers": [{"model": "Maple"}, {"model": "Maple", "plugAt": 5, "plugAtResetOf": 0}]})",
         "controllers[1].plugAtResetOf: cannot be given with plugAt"},
    };
    // The messages are compared in full, so a change to their wording has to be made in this table
    // too.
    for (const auto& [text, failure] : cases) EXPECT_EQ(FailureOf(text), failure) << text;
}

TEST(Scenario, ReadsTheStepsTakenOnReceivedMessages) {
    const auto scenario = Scenario::Parse(json::parse(R"({"controllers": [{"model": "RowanPro", "onReceived": [
        {"message": "03 02", "delay": 50, "edit": {"slot": 32, "offset": 509, "bytes": "ab0C"}},
        {"message": "0b", "select": 3}]}]})"));
    const auto& steps = scenario.Controllers[0].OnReceived;
    ASSERT_EQ(steps.size(), 2u);
    // Message bytes may be written in either case and with or without spaces; "ab0C" below gives
    // 0xAB and 0x0C.
    EXPECT_EQ(steps[0].Message, (Bytes{0x03, 0x02}));
    EXPECT_EQ(steps[0].Delay, milliseconds{50});
    // Has to be an assertion that ends the test, because the next lines reach through `Edit`.
    ASSERT_TRUE(steps[0].Edit);
    EXPECT_EQ(steps[0].Edit->Slot, 32);
    EXPECT_EQ(steps[0].Edit->Offset, 509);
    EXPECT_EQ(steps[0].Edit->Bytes, (Bytes{0xAB, 0x0C}));
    EXPECT_EQ(steps[1].Message, Bytes{0x0B});
    // A step without a `delay` waits 0 ms.
    EXPECT_EQ(steps[1].Delay, milliseconds{0});
    EXPECT_FALSE(steps[1].Edit);
    EXPECT_EQ(steps[1].Select, 3);
}

TEST(Scenario, RefusesABrokenReceivedStepSayingWhereAndWhy) {
    struct StepCase {
        std::string controller;
        const char* failure;
        // Stands in for cases that name no model. The last case names RowanLite, as it needs a
        // controller without a slot 32.
        const char* model = "RowanPro";
    };
    // 122 digits make 61 bytes, one more than a step's message may hold.
    const std::string sixtyOneBytes(61 * 2, 'A');
    // A step needs a message and exactly one of `edit` and `select`. An edit must also fit the
    // model's memory: two bytes at offset 479 would end at 481, one past the 480 bytes of slot 1,
    // and are refused when the scenario is read, before any controller exists.
    const StepCase cases[] = {
        {R"({"onReceived": {}})", "controllers[0].onReceived: expected a list"},
        {R"({"onReceived": [3]})", "controllers[0].onReceived[0]: expected an object"},
        {R"({"onReceived": [{"message": "0B", "select": 1}, {"select": 1}]})",
         "controllers[0].onReceived[1].message: missing"},
        {R"({"onReceived": [{"message": 11, "select": 1}]})", "controllers[0].onReceived[0].message: expected a text"},
        {R"({"onReceived": [{"message": "0 302", "select": 1}]})",
         R"(controllers[0].onReceived[0].message: expected bytes as pairs of hexadecimal digits, such as "03 02")"},
        {R"({"onReceived": [{"message": "0G", "select": 1}]})",
         R"(controllers[0].onReceived[0].message: expected bytes as pairs of hexadecimal digits, such as "03 02")"},
        {R"({"onReceived": [{"message": " ", "select": 1}]})",
         "controllers[0].onReceived[0].message: expected at least one byte"},
        {R"({"onReceived": [{"message": ")" + sixtyOneBytes + R"(", "select": 1}]})",
         "controllers[0].onReceived[0].message: expected at most 60 bytes"},
        {R"({"onReceived": [{"message": "0B"}]})", "controllers[0].onReceived[0]: expected edit or select"},
        {R"({"onReceived": [{"message": "0B", "select": 1, "edit": {"slot": 1, "offset": 0, "bytes": "00"}}]})",
         "controllers[0].onReceived[0]: expected edit or select, not both"},
        {R"({"onReceived": [{"message": "0B", "select": 256}]})",
         "controllers[0].onReceived[0].select: expected a number up to 255"},
        {R"({"onReceived": [{"message": "0B", "select": 1, "delay": -1}]})",
         "controllers[0].onReceived[0].delay: expected a whole number of 0 or more"},
        {R"({"onReceived": [{"message": "0B", "select": 1, "after": 5}]})",
         "controllers[0].onReceived[0].after: unknown member"},
        {R"({"onReceived": [{"message": "0B", "edit": "slot 1"}]})",
         "controllers[0].onReceived[0].edit: expected an object"},
        {R"({"onReceived": [{"message": "0B", "edit": {"offset": 0, "bytes": "00"}}]})",
         "controllers[0].onReceived[0].edit.slot: missing"},
        {R"({"onReceived": [{"message": "0B", "edit": {"slot": 1, "bytes": "00"}}]})",
         "controllers[0].onReceived[0].edit.offset: missing"},
        {R"({"onReceived": [{"message": "0B", "edit": {"slot": 1, "offset": 0}}]})",
         "controllers[0].onReceived[0].edit.bytes: missing"},
        {R"({"onReceived": [{"message": "0B", "edit": {"slot": 1, "offset": 0, "bytes": ""}}]})",
         "controllers[0].onReceived[0].edit.bytes: expected at least one byte"},
        {R"({"onReceived": [{"message": "0B", "edit": {"slot": 1, "offset": 0, "bytes": "00", "length": 1}}]})",
         "controllers[0].onReceived[0].edit.length: unknown member"},
        {R"({"onReceived": [{"message": "0B", "edit": {"slot": 6, "offset": 0, "bytes": "00"}}]})",
         "controllers[0].onReceived[0].edit.slot: RowanPro has no slot 6"},
        {R"({"onReceived": [{"message": "0B", "edit": {"slot": 1, "offset": 479, "bytes": "0102"}}]})",
         "controllers[0].onReceived[0].edit.bytes: run past the end of slot 1 (480 bytes)"},
        {R"({"onReceived": [{"message": "0B", "edit": {"slot": 32, "offset": 0, "bytes": "00"}}]})",
         "controllers[0].onReceived[0].edit.slot: RowanLite has no slot 32", "RowanLite"},
    };
    for (const auto& c : cases) {
        auto controller = json::parse(c.controller);
        // The model is put in here so that the table's texts can leave it out; without it they
        // would be refused for the missing model instead.
        controller["model"] = c.model;
        const auto text = json{{"controllers", json::array({controller})}}.dump();
        EXPECT_EQ(FailureOf(text), c.failure) << text;
    }
}

TEST(Scenario, ALoadOfAMissingOrNonJsonFileNamesTheFile) {
    // The process id keeps test processes that run side by side out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("scenario-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    { std::ofstream(folder / "bad.json") << "{ not json"; }
    try {
        Scenario::Load(folder / "bad.json");
        ADD_FAILURE();
    } catch (const ScenarioError& e) {
        // `rfind` from position 0 tests for a prefix. What follows "not JSON" is left open, so the
        // test does not depend on how the parser words its complaint.
        EXPECT_EQ(std::string(e.what()).rfind((folder / "bad.json").string() + ": not JSON", 0), 0u) << e.what();
    }
    EXPECT_THROW(Scenario::Load(folder / "absent.json"), ScenarioError);
    std::filesystem::remove_all(folder);
}

TEST(Scenario, ALoadOfAFileThatCannotBeReadNamesTheFileAndSaysWhy) {
    Dravin::Testing::TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "folder.json");
    Dravin::Testing::TempFolder::Write(folder.Path() / "file", R"({"controllers": []})");
    // Three ways for a file to be unreadable: the path is a folder, it leads through a regular
    // file as if that were a folder, or nothing is there. Each must give the system's own reason
    // after the file's name.
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {folder.Path() / "folder.json", "Is a directory"},
        {folder.Path() / "file" / "scenario.json", "Not a directory"},
        {folder.Path() / "absent.json", "No such file or directory"},
    };
    for (const auto& [file, why] : cases) {
        try {
            Scenario::Load(file);
            ADD_FAILURE() << file << " was accepted";
        } catch (const ScenarioError& e) {
            EXPECT_EQ(e.what(), file.string() + ": cannot be read: " + why);
        }
    }
}

TEST(Scenario, HoldsAtMost64ControllersAndRefusesALongerListBeforeReadingAnyOfThem) {
    // `count` controllers, `first` ahead of plain ones.
    const auto scenarioOf = [](std::size_t count, const json& first) {
        json controllers = json::array({first});
        while (controllers.size() < count) controllers.push_back({{"model", "Maple"}});
        return json{{"controllers", controllers}}.dump();
    };
    // The limit itself is still accepted; 65 is the first count refused.
    EXPECT_EQ(Scenario::Parse(json::parse(scenarioOf(64, {{"model", "Birch"}}))).Controllers.size(), 64u);
    EXPECT_EQ(FailureOf(scenarioOf(65, {{"model", "Birch"}})), "controllers: expected at most 64 controllers");
    // "Oak" is no known model and would be refused on its own. Getting the message about the count
    // instead shows that the length is checked before the first controller is read.
    EXPECT_EQ(FailureOf(scenarioOf(65, {{"model", "Oak"}})), "controllers: expected at most 64 controllers");
    EXPECT_EQ(FailureOf(scenarioOf(100000, {{"model", "Birch"}})), "controllers: expected at most 64 controllers");
}

TEST(ScenarioRunner, PlugsUnplugsAndReplugsOnTimeAndKeepsEachControllersDump) {
    const auto folder = std::filesystem::temp_directory_path() / ("scenario-dump-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, as an old dump could satisfy
    // a wait below before the runner has written anything.
    std::filesystem::remove_all(folder);
    Dravin::Testing::ManualTimeScope time;
    std::vector<std::string> events;
    const auto added = D4XDevice::D4XDeviceAdded().Add([&](const std::shared_ptr<D4XDevice>& device) {
        events.push_back("+" + std::to_string(device->InstanceId()) + " " +
                         std::to_string(device->HardwareProductId()));
    });
    const auto removed = D4XDevice::D4XDeviceRemoved().Add([&](const std::shared_ptr<D4XDevice>& device) {
        events.push_back("-" + std::to_string(device->InstanceId()));
    });
    {
        // The simulator is declared before the runner and so outlives it. Both end with this
        // block, which lets the test look at the files the runner leaves behind.
        Simulator simulator(Delivery::Pump);
        ScenarioRunner runner(simulator, Scenario::Parse(json::parse(R"({"controllers": [
                                  {"model": "RowanPro", "unplugAt": 100, "replugAt": 200},
                                  {"model": "Unsupported", "productId": 5379, "plugAt": 50}]})")),
                              folder);
        time.Timers().Advance(milliseconds{150});
        // By 150 ms the first controller came at 0, the second at 50, and the first left at 100.
        // The numbers after the ids are product ids in decimal: 4353 is 0x1101.
        EXPECT_EQ(events, (std::vector<std::string>{"+1 4353", "+2 5379", "-1"}));
        time.Timers().Advance(milliseconds{50});
        // The replug at 200 brings a new instance id, 3, with the same product id.
        EXPECT_EQ(events.back(), "+3 4353");

        // Must come after the replug, because `Device()` has to give the device with id 3. The
        // message selects slot 4, which changes the state and calls for a new dump.
        runner.Controllers()[0]->Device()->SendMessage(std::vector<std::uint8_t>{0x07, 0x04}, 15);
        const auto dump =
            DumpWhen(folder / "controller-0-RowanPro.json", [](const json& d) { return d["selectedSlot"] == 4; });
        EXPECT_EQ(dump["selectedSlot"], 4) << "not rewritten after a change";
        EXPECT_EQ(dump["instanceId"], 3);
        EXPECT_EQ(dump["messagesReceived"], 1);
        // Memory is dumped as hexadecimal text, two digits a byte, so the 480 bytes of slot 1 take
        // 960 characters.
        EXPECT_EQ(dump["memory"]["1"].get<std::string>().size(), 960u);
        EXPECT_EQ(DumpWhen(folder / "controller-1-Unsupported.json",
                           [](const json& d) { return d["productId"] == 5379; })["productId"],
                  5379);
        // Sent with no wait after it, so that the change may still be unwritten when the block
        // ends.
        runner.Controllers()[0]->Device()->SendMessage(std::vector<std::uint8_t>{0x07, 0x05}, 15);
    }
    // Written once more as the runner ended.
    EXPECT_EQ(json::parse(std::ifstream(folder / "controller-0-RowanPro.json"))["selectedSlot"], 5);
    // These events outlive the test while the handlers hold a reference to `events`, so both have
    // to go before it does.
    D4XDevice::D4XDeviceAdded().Remove(added);
    D4XDevice::D4XDeviceRemoved().Remove(removed);
    std::filesystem::remove_all(folder);
}

// A program that ends without destroying the runner asks for the last dumps: a change still
// held back by the writer's pacing is on disk at once, and nothing is written after it.
TEST(ScenarioRunner, TheLastDumpsHoldEveryChangeMadeBeforeThemAndNothingAfter) {
    Dravin::Testing::TempFolder folder;
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    ScenarioRunner runner(simulator, Scenario::Parse(json::parse(R"({"controllers": [{"model": "RowanPro"}]})")),
                          folder.Path());
    // Lets the plug due at 0 happen; before it there is no device to send to.
    time.Timers().Advance(milliseconds{1});
    const auto file = folder.Path() / "controller-0-RowanPro.json";
    const auto device = runner.Controllers()[0]->Device();
    device->SendMessage(std::vector<std::uint8_t>{0x07, 0x04}, 15);
    // Waiting for slot 4 on disk makes sure that a write has just taken place, so the next change
    // falls within the writer's minimum interval.
    DumpWhen(file, [](const json& d) { return d["selectedSlot"] == 4; });
    // Within the writer's pacing of the write just made: held back.
    device->SendMessage(std::vector<std::uint8_t>{0x07, 0x05}, 15);
    // Read back right away, without polling: the last dump has to be complete when this call
    // returns.
    runner.WriteLastDumps();
    EXPECT_EQ(json::parse(std::ifstream(file))["selectedSlot"], 5);
    device->SendMessage(std::vector<std::uint8_t>{0x07, 0x03}, 15);
    // Real time, since the writer does not follow the manual clock. Two intervals give a write
    // that was wrongly still pending time to show up.
    std::this_thread::sleep_for(2 * DumpWriter::MinimumInterval);
    EXPECT_EQ(json::parse(std::ifstream(file))["selectedSlot"], 5) << "written after the last dumps";
}

TEST(ScenarioRunner, TakesEachReceivedStepOnceAfterItsMessageOnTheControllersOwnSchedule) {
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    // The second step starts listening only once the first has seen its message. Passing no folder
    // means that no dumps are written.
    ScenarioRunner runner(simulator,
                          Scenario::Parse(json::parse(R"({"controllers": [{"model": "RowanPro", "onReceived": [
                              {"message": "0B", "select": 3},
                              {"message": "03 02", "delay": 50, "edit": {"slot": 2, "offset": 300, "bytes": "AA BB"}}]}]})")),
                          std::nullopt);
    // An advance by zero still runs what is due now, here the plug at 0.
    time.Timers().Advance({});
    const auto controller = runner.Controllers()[0];
    const auto device = controller->Device();
    std::vector<Bytes> heard;
    device->MessageBReceived.Add(
        [&heard](const std::shared_ptr<D4XDevice>&, const Bytes& message) { heard.push_back(message); });
    // Writes to slot 2 at offset 0x012C, which is 300, two bytes: 0x11 and 0x22. That is exactly
    // the place the second step edits.
    const Bytes write{0x03, 0x02, 0x01, 0x2C, 0x02, 0x11, 0x22};

    // The write comes before the first step's message, so it starts nothing.
    device->SendMessage(write, 15);
    device->SendMessage(Bytes{0x0B}, 15);
    // Even a step without a delay goes through the schedule, so the host's send returns before the
    // controller's state changes.
    EXPECT_EQ(controller->State().SelectedSlot, 1) << "the step was taken inside the send";
    time.Timers().Advance({});
    // The answer 0x0C still names slot 1, so it was made before the step selected slot 3. The 0x0F
    // message that follows tells the host of the change.
    EXPECT_EQ(heard, (std::vector<Bytes>{Padded({0x06, 0x00}), Padded({0x0C, 0x01}), Padded({0x0F, 0x30})}));
    EXPECT_EQ(controller->State().SelectedSlot, 3);

    heard.clear();
    device->SendMessage(Bytes{0x0B}, 15);
    device->SendMessage(write, 15);
    time.Timers().Advance(milliseconds{49});
    // One millisecond before the delay ends there are only the two answers. The first step is
    // spent, so this 0x0B brings no further select; its answer now names slot 3.
    EXPECT_EQ(heard, (std::vector<Bytes>{Padded({0x0C, 0x03}), Padded({0x06, 0x00})}));
    // The host's own bytes are in place first, which proves that the later edit overwrites them
    // and not the other way round.
    EXPECT_EQ(controller->State().Memory.Read(2, 300, 2), (Bytes{0x11, 0x22}));
    time.Timers().Advance(milliseconds{1});
    // The notice carries the place of the edit: slot 2, offset 0x012C and length 2.
    EXPECT_EQ(heard.back(), Padded({0x0F, 0x02, 0x01, 0x2C, 0x00, 0x02}));
    EXPECT_EQ(controller->State().Memory.Read(2, 300, 2), (Bytes{0xAA, 0xBB}));

    // Each step is taken once.
    heard.clear();
    device->SendMessage(Bytes{0x0B}, 15);
    device->SendMessage(write, 15);
    // Twice the step's delay, so a second edit would have shown by now.
    time.Timers().Advance(milliseconds{100});
    EXPECT_EQ(heard, (std::vector<Bytes>{Padded({0x0C, 0x03}), Padded({0x06, 0x00})}));
    EXPECT_EQ(controller->State().Memory.Read(2, 300, 2), (Bytes{0x11, 0x22}));
}

TEST(ScenarioRunner, AScenarioFromListeningWaitsForTheHostsFirstArrivalHandler) {
    Dravin::Testing::ManualTimeScope time;
    Simulator simulator(Delivery::Pump);
    ScenarioRunner runner(
        simulator,
        Scenario::Parse(json::parse(R"({"from": "listening", "controllers": [{"model": "RowanPro", "plugAt": 100}]})")),
        std::nullopt);
    // Five times `plugAt` goes by with no arrival handler, and still no device: the scenario's
    // clock has not started.
    time.Timers().Advance(milliseconds{500});
    EXPECT_FALSE(runner.Controllers()[0]->Device());

    std::vector<std::uint32_t> arrivals;
    // Adding the handler starts the clock. The plug is therefore due 100 ms from here, at 600 on
    // the manual clock, and not at once for being overdue.
    const auto added = D4XDevice::D4XDeviceAdded().Add(
        [&](const std::shared_ptr<D4XDevice>& device) { arrivals.push_back(device->InstanceId()); });
    time.Timers().Advance(milliseconds{99});
    EXPECT_TRUE(arrivals.empty());
    time.Timers().Advance(milliseconds{1});
    EXPECT_EQ(arrivals, std::vector<std::uint32_t>{1});
    D4XDevice::D4XDeviceAdded().Remove(added);
}

// The switches are logged like the plugs, and the dumps follow the XInput mode and the vibrations.
TEST(ScenarioRunner, SwitchesIntoXInputModeOnTimeLogsEachSwitchAndDumpsTheVibrations) {
    using Dravin::Architecture::Logger::LogEventLevel;
    using Dravin::Platform::GamingInput::Gamepad;
    using Dravin::Platform::GamingInput::RawGameController;
    Dravin::Testing::TempFolder folder;
    Dravin::Testing::ManualTimeScope time;
    Dravin::Testing::CapturedLog log;
    Simulator simulator(Delivery::Pump);
    // Three ways into XInput mode: a switch that works, one that stops half-way, and a controller
    // plugged in that way from the start. The product id 10000 shows up as 0x2710 in the log and
    // the list.
    ScenarioRunner runner(simulator, Scenario::Parse(json::parse(R"({"controllers": [
                              {"model": "RowanPro", "xinputAt": 100},
                              {"model": "Maple", "xinputAt": 100, "xinputSwitchFails": true},
                              {"model": "Birch", "xinputMode": true, "xinputProductId": 10000, "unplugAt": 2000}]})")),
                          folder.Path());
    const auto dumpWhen = [&](const char* name, const std::function<bool(const json&)>& done) {
        return DumpWhen(folder.Path() / name, done);
    };
    const auto inXInputMode = [](const json& dump) { return dump["xinputMode"] == true; };
    time.Timers().Advance(milliseconds{99});
    // One millisecond before the switches, only the controller that began in XInput mode can have
    // this in its dump.
    EXPECT_EQ(dumpWhen("controller-2-Birch.json", inXInputMode)["xinputMode"], true);
    time.Timers().Advance(milliseconds{1});
    EXPECT_EQ(dumpWhen("controller-0-RowanPro.json", inXInputMode)["xinputMode"], true)
        << "not rewritten at the switch";
    time.Timers().Advance(milliseconds{400});
    // The order is part of the check: the plugs at 0, then the switches at 100, each in the order
    // of the scenario's list. The failed switch has a line of its own, so the log tells it from
    // one that worked.
    EXPECT_EQ(log.Messages(LogEventLevel::Information, "Simulator: "),
              (std::vector<std::string>{"Simulator: RowanPro plugged in as device 1 (product id 0x1101)",
                                        "Simulator: Maple plugged in as device 2 (product id 0x1601)",
                                        "Simulator: Birch plugged in in XInput mode (product id 0x2710)",
                                        "Simulator: RowanPro switched into XInput mode (product id 0x2101)",
                                        "Simulator: Maple began a switch into XInput mode and stopped half-way"}));
    std::vector<std::uint16_t> shown;
    for (const auto& raw : RawGameController::RawGameControllers()) shown.push_back(raw->HardwareProductId());
    // Birch is first, having been there since 0, and RowanPro joined at its switch. Maple is
    // missing: a switch that stopped half-way leaves it out of this list.
    EXPECT_EQ(shown, (std::vector<std::uint16_t>{0x2710, 0x2101}));

    // Position 0 is Birch, as the list above has just shown.
    const auto gamepad = Gamepad::FromGameController(*RawGameController::RawGameControllers().at(0));
    gamepad->Vibration({.LeftMotor = 1});
    time.Timers().Advance(milliseconds{15});
    gamepad->Vibration({});
    // The start and the stop of the motor are two records, so the wait is for both.
    const auto dump = dumpWhen("controller-2-Birch.json", [](const json& d) { return d["vibrations"].size() == 2; });
    ASSERT_EQ(dump["vibrations"].size(), 2u);
    EXPECT_EQ(dump["vibrations"][0]["left"], 1);

    // Brings the clock to 2015, past the `unplugAt` of 2000.
    time.Timers().Advance(milliseconds{1500});
    EXPECT_EQ(log.Messages(LogEventLevel::Information, "Simulator: Birch unplugged"),
              std::vector<std::string>{"Simulator: Birch unplugged (in XInput mode)"});
    // The one left is RowanPro; Birch has to drop out of the list when it is unplugged in XInput
    // mode.
    EXPECT_EQ(RawGameController::RawGameControllers().size(), 1u);
}

// A plug inside another controller's reset, whatever the machine's speed: right after its
// removal, on the component's thread, and at its first reset only.
TEST(ScenarioRunner, PlugsAndReplugsControllersRightAfterAnotherControllersFirstReset) {
    using Dravin::Architecture::Logger::LogEventLevel;
    Dravin::Testing::ManualTimeScope time;
    Dravin::Testing::CapturedLog log;
    Dravin::Testing::FirmwareLinkHost link(time);
    std::vector<std::string> events;
    const auto added = D4XDevice::D4XDeviceAdded().Add([&](const std::shared_ptr<D4XDevice>& device) {
        events.push_back("+" + std::to_string(device->InstanceId()));
    });
    const auto removed = D4XDevice::D4XDeviceRemoved().Add([&](const std::shared_ptr<D4XDevice>& device) {
        events.push_back("-" + std::to_string(device->InstanceId()));
    });
    {
        Simulator simulator(Delivery::Pump);
        ScenarioRunner runner(simulator, Scenario::Parse(json::parse(R"({"controllers": [
                                  {"model": "RowanPro", "resetDowntime": 300},
                                  {"model": "Maple", "plugAtResetOf": 0},
                                  {"model": "CedarPro", "replugAtResetOf": 0}]})")),
                              std::nullopt);
        time.Timers().Advance({});
        // Maple is absent because `plugAtResetOf` takes the place of its plug time. CedarPro has
        // only its replug tied to the reset, so it arrives at 0 as usual.
        EXPECT_EQ(events, (std::vector<std::string>{"+1", "+2"}));
        const auto resetting = runner.Controllers()[0];
        // The device is fetched anew on each call, since a controller that has come back from a
        // reset has a new one. The link has to be connected before the reset command.
        const auto reset = [&] {
            link.Connect(resetting->Device());
            link.Command(resetting->Device(), Dravin::Simulator::BootCode::BootBlock::Reset);
        };
        reset();
        // All of this has happened by the time the reset call returns: the removal, Maple's plug,
        // then CedarPro's unplug and return under a new id. The order follows the scenario's list.
        EXPECT_EQ(events, (std::vector<std::string>{"+1", "+2", "-1", "+3", "-2", "+4"}));
        // The resetting controller's own removal and return are not logged as an unplug and a
        // plug, so the lines here are only those of the scenario.
        EXPECT_EQ(log.Messages(LogEventLevel::Information, "Simulator: "),
                  (std::vector<std::string>{"Simulator: RowanPro plugged in as device 1 (product id 0x1101)",
                                            "Simulator: CedarPro plugged in as device 2 (product id 0x1201)",
                                            "Simulator: Maple plugged in as device 3 (product id 0x1601)",
                                            "Simulator: CedarPro unplugged (device 2)",
                                            "Simulator: CedarPro plugged in as device 4 (product id 0x1201)"}));
        // The downtime of 300 ms is counted from the reset, so 299 must not bring RowanPro back.
        time.Timers().Advance(milliseconds{299});
        EXPECT_EQ(events.size(), 6u) << "back before its reset downtime";
        time.Timers().Advance(milliseconds{1});
        EXPECT_EQ(events.back(), "+5");

        reset();
        time.Timers().Advance(milliseconds{300});
        // The second reset moves RowanPro alone, -5 and +6. Had the other two reacted again, their
        // ids would stand between these.
        EXPECT_EQ(events, (std::vector<std::string>{"+1", "+2", "-1", "+3", "-2", "+4", "+5", "-5", "+6"}));
    }
    D4XDevice::D4XDeviceAdded().Remove(added);
    D4XDevice::D4XDeviceRemoved().Remove(removed);
}

// An unplug while a controller is away for a reset half-way keeps it away for good, until a
// replug, which brings it back as the reset left it. Meanwhile its dump tells how it will come
// back; its boot code's commands are counted by kind.
TEST(ScenarioRunner, AnUnplugDuringAResetKeepsTheControllerAwayAndItsDumpTellsHowItComesBack) {
    using Dravin::Architecture::Logger::LogEventLevel;
    Dravin::Testing::TempFolder folder;
    Dravin::Testing::ManualTimeScope time;
    Dravin::Testing::CapturedLog log;
    Dravin::Testing::FirmwareLinkHost link(time);
    std::vector<std::string> events;
    const auto added = D4XDevice::D4XDeviceAdded().Add([&](const std::shared_ptr<D4XDevice>& device) {
        events.push_back("+" + std::to_string(device->InstanceId()));
    });
    {
        Simulator simulator(Delivery::Pump);
        // The unplug at 100 falls inside the downtime of 300, while there is no device left to
        // remove.
        ScenarioRunner runner(simulator, Scenario::Parse(json::parse(R"({"controllers": [
                                  {"model": "RowanPro", "resetDowntime": 300, "unplugAt": 100, "replugAt": 2000}]})")),
                              folder.Path());
        const auto dumpWhen = [&](const std::function<bool(const json&)>& done) {
            return DumpWhen(folder.Path() / "controller-0-RowanPro.json", done);
        };
        time.Timers().Advance({});
        const auto controller = runner.Controllers()[0];
        link.Connect(controller->Device());
        link.Command(controller->Device(), Dravin::Simulator::BootCode::BootBlock::Reset);
        // Tells a controller that is away on its way back from one that is unplugged; `Device()`
        // is empty in both cases.
        EXPECT_TRUE(controller->AwayForReset());
        // Reset before the result was asked for: it comes back in its boot code.
        const auto away =
            dumpWhen([](const json& d) { return d["connected"] == false && d["linkCommands"]["reset"] == 1; });
        // The dump gives the mode in which the controller will return, although it is not
        // connected now.
        EXPECT_EQ(away["bootMode"], true);
        EXPECT_EQ(away["linkCommands"]["connect"], 1);
        EXPECT_EQ(away["linkCommands"]["reset"], 1);
        EXPECT_EQ(away["linkCommands"]["write"], 0);

        // Reaches the scenario's unplug. It has nothing to take away but has to cancel the return
        // that was due at 300.
        time.Timers().Advance(milliseconds{100});
        EXPECT_EQ(log.Messages(LogEventLevel::Information, "Simulator: RowanPro unplugged"),
                  std::vector<std::string>{"Simulator: RowanPro unplugged while away for a reset: it stays away"});
        // The clock is now at 1100, far beyond the cancelled return, so an arrival here would mean
        // that the reset's own timer is still running.
        time.Timers().Advance(milliseconds{1000});
        EXPECT_EQ(events, std::vector<std::string>{"+1"}) << "came back on its own";
        EXPECT_FALSE(controller->Device());
        // The unplug must not lose what the reset decided: the controller is still to come back in
        // boot mode.
        EXPECT_EQ(dumpWhen([](const json& d) { return d["connected"] == false; })["bootMode"], true);

        time.Timers().Advance(milliseconds{900});
        // The clock stands at 2000, the time of the replug, and the controller returns as a new
        // device with id 2.
        EXPECT_EQ(events, (std::vector<std::string>{"+1", "+2"}));
        EXPECT_TRUE(controller->InBootMode());
        EXPECT_EQ(dumpWhen([](const json& d) { return d["connected"] == true && d["instanceId"] == 2; })["bootMode"],
                  true);
    }
    D4XDevice::D4XDeviceAdded().Remove(added);
}

TEST(ScenarioRunner, AControllerCanBePluggedInBootModeWithAKeylessBootCode) {
    Dravin::Testing::ManualTimeScope time;
    Dravin::Testing::FirmwareLinkHost link(time);
    Simulator simulator(Delivery::Pump);
    // The input rate is given so that the silence checked below means something: in boot mode it
    // must have no effect.
    ScenarioRunner runner(simulator, Scenario::Parse(json::parse(R"({"controllers": [
                              {"model": "RowanPro", "inputRate": 125, "bootMode": true, "keylessBoot": true}]})")),
                          std::nullopt);
    time.Timers().Advance({});
    const auto controller = runner.Controllers()[0];
    const auto device = controller->Device();
    ASSERT_TRUE(device);
    EXPECT_TRUE(controller->InBootMode());
    std::vector<Bytes> heard;
    const auto token = device->MessageBReceived.Add(
        [&heard](const std::shared_ptr<D4XDevice>&, const Bytes& message) { heard.push_back(message); });
    device->SendMessage(Bytes{0x09}, 15);
    time.Timers().Advance(milliseconds{40});
    // At 125 reports a second one would be due every 8 ms, so 40 ms would have brought five,
    // besides an answer to the message just sent.
    EXPECT_TRUE(heard.empty()) << "answered or reported in boot mode";
    device->MessageBReceived.Remove(token);

    link.Connect(device);
    EXPECT_EQ(link.DeviceInfoStatus(device, 0), 0);
    // 0x1101 is the product id of RowanPro, so this is a key of its own model and still has to be
    // refused. The status is a signed number, hence the cast: 0xFFFFFFFD is -3.
    EXPECT_EQ(link.DeviceInfoStatus(device, FirmwareKeysFor(0x1101, false).at(0)),
              static_cast<std::int32_t>(0xFFFFFFFD))
        << "took its own keyed package";
}

// A scenario runs for hours: its controllers hold only what a dump lists, the dump lists the
// newest of it, and the count of messages still covers them all.
TEST(ScenarioRunner, ControllersKeepOnlyTheMessagesAndVibrationsADumpLists) {
    using Dravin::Platform::GamingInput::Gamepad;
    using Dravin::Platform::GamingInput::RawGameController;
    using Dravin::Simulator::Controllers::ControllerDump;
    // Ten more than a dump lists, so numbers 0 to 9 have to be dropped and number 10 is the oldest
    // kept. Being a constant expression, it can also stand in the braces of a byte list below
    // without a cast.
    constexpr std::size_t extra = 10;
    const auto messages = ControllerDump::ReceivedListed + extra;
    const auto vibrations = ControllerDump::VibrationsListed + extra;
    Dravin::Testing::TempFolder folder;
    Dravin::Testing::ManualTimeScope time;
    {
        Simulator simulator(Delivery::Pump);
        ScenarioRunner runner(simulator, Scenario::Parse(json::parse(R"({"controllers": [{"model": "RowanPro"}]})")),
                              folder.Path());
        time.Timers().Advance({});
        const auto rowan = runner.Controllers()[0];
        // Rumble messages are only recorded, never answered.
        for (std::size_t i = 0; i < messages; ++i) {
            // Each message carries its own number, high byte first, so the ends of the kept list
            // show which ones survived.
            rowan->Device()->SendMessage(Bytes{static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}, 9);
        }
        const auto gamepad = Gamepad::FromGameController(*RawGameController::RawGameControllers().at(0));
        // The motor value is the vibration's number and goes beyond any real strength; the checks
        // need it to be kept as given.
        for (std::size_t i = 0; i < vibrations; ++i) gamepad->Vibration({.LeftMotor = static_cast<double>(i)});

        // The count covers the dropped messages as well, so it exceeds the size of the list by
        // ten.
        EXPECT_EQ(rowan->ReceivedCount(), messages);
        const auto received = rowan->Received();
        ASSERT_EQ(received.size(), ControllerDump::ReceivedListed);
        EXPECT_EQ(received.front().Bytes, (Bytes{0x00, extra}));
        // The newest message must be the last one sent, which shows that the drop took place at
        // the old end only.
        EXPECT_EQ(received.back().Bytes,
                  (Bytes{static_cast<std::uint8_t>((messages - 1) >> 8), static_cast<std::uint8_t>(messages - 1)}));
        const auto kept = rowan->Vibrations();
        ASSERT_EQ(kept.size(), ControllerDump::VibrationsListed);
        EXPECT_EQ(kept.front().Value.LeftMotor, static_cast<double>(extra));
        EXPECT_EQ(kept.back().Value.LeftMotor, static_cast<double>(vibrations - 1));
    }
    // Written once more as the runner ended.
    const auto rowanDump = json::parse(std::ifstream(folder.Path() / "controller-0-RowanPro.json"));
    // The dump keeps the two apart in the same way: `messagesReceived` is the full count,
    // `received` only the newest part.
    EXPECT_EQ(rowanDump["messagesReceived"], messages);
    ASSERT_EQ(rowanDump["received"].size(), ControllerDump::ReceivedListed);
    // "000A" is message number 10 in its two bytes, the oldest one still held.
    EXPECT_EQ(rowanDump["received"][0], (json{{"type", 9}, {"bytes", "000A"}}));
    ASSERT_EQ(rowanDump["vibrations"].size(), ControllerDump::VibrationsListed);
    EXPECT_EQ(rowanDump["vibrations"][0]["left"], static_cast<double>(extra));
}
