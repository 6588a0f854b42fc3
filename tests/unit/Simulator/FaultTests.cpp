/*
 * Tests the faults that can be set on a simulated controller: late, repeated, missing, busy,
 * wrongly sized or overlong answers, sends that throw and version reads that fail. A test sets
 * ControllerFaults, sends a command and looks at what comes back. Time is manual, so answers come
 * out only when the timers are advanced, and delays can be checked to the millisecond. Where it
 * matters whether a command was carried out, the tests look at the controller's memory instead of
 * its answer.
 */
#include "Core/Environment/Utils.h"
#include "Platform/Accessory/D4XDeviceException.h"
#include "SimulatorRig.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using Dravin::Simulator::Controllers::ControllerFaults;
using Dravin::Simulator::Controllers::SendFailure;
using Dravin::Testing::Padded;
using Dravin::Testing::PumpedController;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

TEST(SimulatedFaults, ShapeTheAnswersAsConfigured) {
    // The plain answer to command 0x09. The variants below differ from it only in length: one
    // loses its last byte, the other gains a zero.
    const Bytes version = Padded({0x0A, '0', '1', '5', '2'});
    auto cut = version;
    cut.resize(59);
    auto longer = version;
    longer.resize(61, 0);
    struct Case {
        std::string name;
        ControllerFaults faults;
        // Answers seen after each of these steps of the clock.
        std::vector<std::pair<milliseconds, std::vector<Bytes>>> steps;
    };
    // Spans add up within a case. The late answer is missing at 1000 ms and there at 1500. The
    // repeat is missing 1099 ms after the first answer and comes one millisecond later.
    const std::vector<Case> cases = {
        {"late", {.AnswerDelay = milliseconds{1500}}, {{milliseconds{1000}, {}}, {milliseconds{500}, {version}}}},
        {"twice",
         {.AnswerTwice = true, .RepeatAfter = milliseconds{1100}},
         {{milliseconds{0}, {version}}, {milliseconds{1099}, {}}, {milliseconds{1}, {version}}}},
        {"never", {.NeverAnswer = true}, {{milliseconds{10000}, {}}}},
        {"busy", {.Busy = true}, {{milliseconds{0}, {Padded({0x06, 0x01})}}}},
        {"59 bytes", {.AnswerLength = 59}, {{milliseconds{0}, {cut}}}},
        {"61 bytes", {.AnswerLength = 61}, {{milliseconds{0}, {longer}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PumpedController rig;
        rig.controller->SetFaults(c.faults);
        rig.Send({0x09});
        for (const auto& [span, answers] : c.steps) {
            // A span of zero still runs what is already due, which is how an answer without delay
            // gets out.
            rig.time.Timers().Advance(span);
            EXPECT_EQ(rig.Take(), answers) << span.count();
        }
    }
}

TEST(SimulatedFaults, ABusyControllerLeavesTheCommandUndoneAndANeverAnsweringOneCarriesItOut) {
    // Writes 0x11 and 0x22 to slot 1 at offset 0, the two bytes read back below.
    const Bytes write = Padded({0x03, 0x01, 0x00, 0x00, 0x02, 0x11, 0x22});
    PumpedController busy;
    busy.controller->SetFaults({.Busy = true});
    busy.Send(write);
    // This tells something only because the slot does not start with these two bytes.
    EXPECT_NE(busy.controller->State().Memory.Read(1, 0, 2), (Bytes{0x11, 0x22}));

    PumpedController silent;
    silent.controller->SetFaults({.NeverAnswer = true});
    silent.Send(write);
    // The memory is right without a Pump, so the write takes effect within the send and only the
    // answer would have waited for the timers.
    EXPECT_EQ(silent.controller->State().Memory.Read(1, 0, 2), (Bytes{0x11, 0x22}));
}

TEST(SimulatedFaults, AFailingSendThrowsItsTextAndIsNotReceived) {
    const std::pair<SendFailure, std::string> cases[] = {
        {SendFailure::NotConnected, "0x8007048F: The device is not connected."},
        {SendFailure::InvalidHandle, "0x80070006: The handle is invalid."},
        {SendFailure::Other, "SendMessage: the simulated controller refused the message (injected fault)"},
    };
    for (const auto& [failure, text] : cases) {
        PumpedController rig;
        rig.controller->SetFaults({.SendFails = failure});
        try {
            rig.Send({0x09});
            ADD_FAILURE() << "sent despite " << text;
        } catch (const std::exception& e) {
            // Compares characters, because one side is a std::string; two char pointers would
            // compare addresses.
            EXPECT_EQ(e.what(), text);
            // The two failures that carry an error code must arrive as the device exception, the
            // third must not, since callers may tell them apart by type.
            EXPECT_EQ(dynamic_cast<const Dravin::Platform::Accessory::D4XDeviceException*>(&e) != nullptr,
                      failure != SendFailure::Other);
        }
        // Pumped so that an answer queued despite the exception would show up.
        rig.Pump();
        EXPECT_TRUE(rig.Take().empty());
        EXPECT_TRUE(rig.controller->Received().empty());
    }
}

TEST(SimulatedFaults, AFailingVersionReadFailsBothRecordsWhileSendsStillWork) {
    PumpedController rig;
    // Reading once before the fault is set shows that the failures below come from the fault.
    EXPECT_EQ(Dravin::Environment::Utils::GetFwVersion(*rig.device), "1.5.2");
    rig.controller->SetFaults({.VersionReadFails = true});
    EXPECT_THROW(Dravin::Environment::Utils::GetFwVersion(*rig.device), std::runtime_error);
    EXPECT_THROW(rig.device->HardwareVersionInfo(), std::runtime_error);
    rig.Send({0x0B});
    rig.Pump();
    EXPECT_EQ(rig.Take().size(), 1u);
}

TEST(SimulatedFaults, AnOverlongAnswerDeclaresOneByteMoreThanThePlainOneOnlyForTheReadsNamed) {
    struct Case {
        std::string name;
        std::string model;
        // Compared with the start of the message sent: {0x04, 0x02} picks the reads of slot 2,
        // {0x10} the change read-backs whatever follows.
        Bytes overlongAnswerTo;
        Bytes sent;
        // The answer's header and the memory it carries: slot, offset, length.
        Bytes header;
        std::uint8_t slot;
        std::size_t offset;
        std::size_t carried;
    };
    // In the first case offset 0x01F7 is 503, and the answer declares and carries two bytes
    // instead of one. In the second, five header bytes and 55 of data already fill a message of
    // 60, so the count rises from 0x37 to 0x38 while the data stays at 55.
    const std::vector<Case> cases{
        {"a one-byte read",
         "RowanLitePlus",
         {0x04, 0x20, 0x01, 0xF7, 0x01},
         {0x04, 0x20, 0x01, 0xF7, 0x01},
         {0x05, 0x20, 0x01, 0xF7, 0x02},
         32,
         503,
         2},
        {"a whole chunk declares more than it carries",
         "RowanPro",
         {0x04, 0x02},
         {0x04, 0x02, 0x00, 0x37, 0x37},
         {0x05, 0x02, 0x00, 0x37, 0x38},
         2,
         55,
         55},
        {"a change read-back",
         "RowanPro",
         {0x10},
         {0x10, 0x01, 0x00, 0x64, 0x05},
         {0x11, 0x01, 0x00, 0x64, 0x06},
         1,
         100,
         6},
        {"another read",
         "RowanPro",
         {0x04, 0x02},
         {0x04, 0x01, 0x00, 0x00, 0x05},
         {0x05, 0x01, 0x00, 0x00, 0x05},
         1,
         0,
         5},
        {"no read", "RowanPro", {0x04}, {0x0B}, {0x0C, 0x01}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PumpedController rig(c.model);
        rig.controller->SetFaults({.OverlongAnswerTo = c.overlongAnswerTo});
        rig.Send(c.sent);
        rig.Pump();
        Bytes expected = c.header;
        // Taken from the controller's own memory, so the test does not depend on what a slot
        // starts with. A length of zero adds nothing to the header.
        const auto carried = rig.controller->State().Memory.Read(c.slot, c.offset, c.carried);
        expected.insert(expected.end(), carried.begin(), carried.end());
        EXPECT_EQ(rig.Take(), std::vector<Bytes>{Padded(expected)});
    }
}
