/*
 * Sends raw command bytes to a simulated controller and checks the messages it answers with, the
 * state it is left in and its own record of what it received. Messages go in through the rig's
 * Send, answers stay back until Pump or an advance of the manual clock, and Take hands over what
 * has arrived since. Expected memory contents come from ProfileMemory's own pattern function, so a
 * read of unwritten memory can be predicted from slot and offset alone.
 */
#include "Simulator/Controllers/ProfileMemory.h"
#include "SimulatorRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Dravin::Simulator::Controllers::ControllerState;
using Dravin::Simulator::Controllers::ProfileMemory;
using Dravin::Testing::Padded;
using Dravin::Testing::PumpedController;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds what an unwritten slot holds from the given offset on. PatternByte takes the absolute
// position, so Pattern(2, 440, 40) covers bytes 440 to 479.
Bytes Pattern(std::uint8_t slot, std::size_t offset, std::size_t length) {
    Bytes bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(ProfileMemory::PatternByte(slot, offset + i));
    return bytes;
}

Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace

TEST(SimulatedCommands, AnswerEachCommandAsTheProtocolAsksAndChangeTheStateAccordingly) {
    struct Case {
        std::string name;
        std::string model;
        Bytes sent;
        // Takes part in the outcome: 0x09 is answered when sent as type 15 and stays unanswered as
        // type 9.
        std::uint8_t type;
        std::vector<Bytes> answers;
        // Left empty where a row has no state to check, so it must be tested before it is called.
        std::function<void(const ControllerState&)> effect;
    };
    const Bytes shortWrite = Padded({0x03, 0x02, 0x00, 0x10, 0x04, 0xAA, 0xBB, 0xCC, 0xDD});
    // Reads and writes carry slot, offset high byte, offset low byte and length after the command
    // byte: 0x01, 0xB8 is offset 440 and 0x28 is 40 bytes. A read's answer repeats that header
    // under the next higher command byte, with the length really returned, so a request for 0x50
    // comes back with 0x37.
    const std::vector<Case> cases = {
        {"version", "RowanPro", {0x09}, 15, {Padded({0x0A, '0', '1', '5', '2'})}, {}},
        {"read",
         "RowanPro",
         {0x04, 0x01, 0x00, 0x00, 0x37},
         15,
         {Padded(Concat({0x05, 0x01, 0x00, 0x00, 0x37}, Pattern(1, 0, 55)))},
         {}},
        {"change read",
         "RowanPro",
         {0x10, 0x02, 0x01, 0xB8, 0x28},
         15,
         {Padded(Concat({0x11, 0x02, 0x01, 0xB8, 0x28}, Pattern(2, 440, 40)))},
         {}},
        {"light read at its offset",
         "BirchProAir",
         {0x04, 0x20, 0x0E, 0xAB, 0x15},
         15,
         {Padded(Concat({0x05, 0x20, 0x0E, 0xAB, 0x15}, Pattern(32, 3755, 21)))},
         {}},
        {"read past the slot's end gives zeros",
         "RowanPro",
         {0x04, 0x01, 0x01, 0xDB, 0x0A},
         15,
         {Padded(Concat({0x05, 0x01, 0x01, 0xDB, 0x0A}, Concat(Pattern(1, 475, 5), Bytes(5, 0))))},
         {}},
        {"read of more than 55 bytes is cut to 55",
         "RowanPro",
         {0x04, 0x03, 0x00, 0x00, 0x50},
         15,
         {Padded(Concat({0x05, 0x03, 0x00, 0x00, 0x37}, Pattern(3, 0, 55)))},
         {}},
        {"current slot", "RowanPro", {0x0B}, 15, {Padded({0x0C, 0x01})}, {}},
        {"write",
         "RowanPro",
         shortWrite,
         15,
         {Padded({0x06, 0x00})},
         [](const ControllerState& s) {
             EXPECT_EQ(s.Memory.Read(2, 0x10, 4), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
             // The byte right behind the four written ones keeps its pattern, which shows that the
             // length byte limits the write and the padding is not stored.
             EXPECT_EQ(s.Memory.Read(2, 0x14, 1), Pattern(2, 0x14, 1));
         }},
        {"write past the slot's end keeps what fits",
         "RowanPro",
         Padded({0x03, 0x01, 0x01, 0xDE, 0x04, 1, 2, 3, 4}),
         15,
         {Padded({0x06, 0x00})},
         [](const ControllerState& s) {
             // Offset 0x01DE is 478 and the slot ends at 480, so 1 and 2 are stored, while 3 and 4
             // are dropped and read back as zeros.
             EXPECT_EQ(s.Memory.Read(1, 478, 4), (Bytes{1, 2, 0, 0}));
             EXPECT_EQ(s.Memory.SlotLength(1), 480u);
         }},
        {"write to a slot the model lacks",
         "Birch",
         Padded({0x03, 0x20, 0x00, 0x00, 0x02, 1, 2}),
         15,
         {Padded({0x06, 0x00})},
         [](const ControllerState& s) { EXPECT_EQ(s.Memory.SlotLength(32), 0u); }},
        {"six-byte sleep write",
         "RowanLitePlus",
         {0x03, 0x20, 0x01, 0xF7, 0x01, 0x05},
         15,
         {Padded({0x06, 0x00})},
         [](const ControllerState& s) { EXPECT_EQ(s.Memory.Read(32, 503, 1), Bytes{0x05}); }},
        {"switch",
         "RowanPro",
         {0x07, 0x03},
         15,
         {Padded({0x06, 0x00})},
         [](const ControllerState& s) { EXPECT_EQ(s.SelectedSlot, 3); }},
        {"start-up heartbeat", "RowanPro", {0xF2}, 15, {}, {}},
        {"heartbeat", "RowanPro", {0xF2, 0x01}, 15, {}, {}},
        {"key status, no key down", "RowanPro", {0xF3}, 15, {Padded({0xF4})}, {}},
        {"calibration start",
         "RowanPro",
         {0xFE, 0x00, 0x0C},
         15,
         {},
         [](const ControllerState& s) { EXPECT_EQ(s.Calibration.Mode, 2); }},
        {"rumble", "RowanPro", {0x00, 0x0F, 0x00, 0x00, 0x00, 0x64, 0x64, 0x00, 0x00}, 9, {}, {}},
        {"light status", "Maple", {0x0D, 0x01, 0x01}, 15, {}, {}},
        {"command on the rumble channel", "RowanPro", {0x09}, 9, {}, {}},
        {"cut read", "RowanPro", {0x04, 0x01, 0x00}, 15, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row keeps one command's writes out of the next row's
        // expectations.
        PumpedController rig(c.model);
        rig.Send(c.sent, c.type);
        EXPECT_TRUE(rig.Take().empty()) << "answered inside SendMessage";
        rig.Pump();
        EXPECT_EQ(rig.Take(), c.answers);
        if (c.effect) c.effect(rig.controller->State());
        const auto received = rig.controller->Received();
        // Unanswered commands are recorded too. Stopping here on a wrong count keeps the indexing
        // below in bounds.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].Bytes, c.sent);
        EXPECT_EQ(received[0].Type, c.type);
        EXPECT_EQ(received[0].Thread, std::this_thread::get_id());
    }
}

TEST(SimulatedCommands, CalibrationFinishSetsTheStatusBitsOfItsPartsAndTheReportsCarryThem) {
    PumpedController rig;
    rig.Send({0xFE, 0x00, 0x03});
    rig.Send({0xFE, 0x01, 0x03});
    rig.Send({0xFE, 0x01, 0x10});
    EXPECT_EQ(rig.controller->State().Calibration.Mode, 1);
    // The two messages with 0x01 in their second byte carry 0x03 and 0x10, and their bits
    // accumulate: 0x03 | 0x10 is 0x13.
    EXPECT_EQ(rig.controller->State().Calibration.Status, 0x13);

    rig.controller->StartInputReports(std::chrono::milliseconds{8});
    // Exactly one interval passes, so exactly one report is due.
    rig.time.Timers().Advance(std::chrono::milliseconds{8});
    const auto reports = rig.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][0], 0xE0);
    EXPECT_EQ(reports[0][26], 1);
    EXPECT_EQ(reports[0][27], 0x13);
}

TEST(SimulatedCommands, OptionsAnswerHeartbeatsAndNoticeASwitch) {
    PumpedController rig;
    rig.controller->Update([](ControllerState& s) {
        s.AnswerHeartbeats = true;
        s.NoticeAfterSwitch = true;
    });
    rig.Send({0xF2, 0x00});
    rig.Send({0x07, 0x02});
    rig.Pump();
    // Answers keep the order of the commands, and the switch is acknowledged before its notice
    // goes out.
    EXPECT_EQ(rig.Take(), (std::vector<Bytes>{Padded({0xF2}), Padded({0x06, 0x00}), Padded({0x0F, 0x30})}));
}

TEST(SimulatedCommands, TheVersionAnswerAndTheVersionRecordAgree) {
    PumpedController rig("BirchProAir");
    rig.controller->Update([](ControllerState& s) {
        s.FirmwareDigits = "0215";
        s.DongleDigits = "0100";
    });
    rig.Send({0x09});
    rig.Pump();
    EXPECT_EQ(rig.Take(), std::vector<Bytes>{Padded({0x0A, '0', '2', '1', '5', '0', '1', '0', '0'})});
    // The digits are read as hexadecimal here: "0215" becomes 0x215, not decimal 215.
    EXPECT_EQ(rig.device->FirmwareVersionInfo().Build, 0x215);
}
