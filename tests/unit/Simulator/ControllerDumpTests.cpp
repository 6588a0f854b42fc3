/*
 * Drives a simulated controller, writes its dump to a temporary folder and checks the text or the
 * parsed JSON that comes back. The tests cover the bounded list of received messages beside the
 * running count, the values that depend on the firmware's flash and on the current connection, and
 * the exact layout of the text. Each check needs a new dump, because a parsed one does not follow
 * later changes of the controller.
 */
#include "Checksums/Crc.h"
#include "Platform/GamingInput/Gamepad.h"
#include "Platform/GamingInput/RawGameController.h"
#include "Simulator/Controllers/ControllerDump.h"
#include "Simulator/Controllers/FirmwareLink.h"
#include "SimulatorRig.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <string>

using Dravin::Platform::GamingInput::Gamepad;
using Dravin::Platform::GamingInput::RawGameController;
using Dravin::Simulator::BootCode::FlashMemory;
using Dravin::Simulator::Controllers::ControllerDump;
using Dravin::Simulator::Controllers::FirmwareLinkConfigFor;
using Dravin::Testing::PumpedController;
using Dravin::Testing::TempFolder;
using nlohmann::json;

namespace {

// Returns the file's raw text, which the layout test needs byte for byte. The folder is local to
// the call, so everything has to be read before it returns.
std::string DumpTextOf(const PumpedController& rig) {
    TempFolder folder;
    ControllerDump(folder.Path() / "dump.json", "pad").Write(*rig.controller);
    std::ostringstream text;
    text << std::ifstream(folder.Path() / "dump.json").rdbuf();
    return text.str();
}

json DumpOf(const PumpedController& rig) { return json::parse(DumpTextOf(rig)); }

}  // namespace

TEST(ControllerDump, ListsTheLastMessagesReceivedInOrderWithTheirTypesAsSent) {
    PumpedController rig;
    rig.Send({0x09});
    rig.Send({0x00, 0x0F, 0x00, 0x00, 0x00, 0x64, 0x64, 0x00, 0x00}, 9);
    rig.Send({0x04, 0x01, 0x00, 0x00, 0x37});
    auto dump = DumpOf(rig);
    // Bytes are listed as upper-case hex without separators and at the length sent: the one-byte
    // command stays "09", with no padding.
    EXPECT_EQ(dump["received"], json::parse(R"([{"type": 15, "bytes": "09"}, {"type": 9, "bytes": "000F00000064640000"},
                                                 {"type": 15, "bytes": "0401000037"}])"))
        << dump["received"].dump();
    EXPECT_EQ(dump["messagesReceived"], 3);
    EXPECT_TRUE(dump["memory"].contains("1"));

    // Rewritten after every message, so it keeps only the latest; the count goes on.
    for (std::size_t i = 1; i < ControllerDump::ReceivedListed; ++i) rig.Send({0xF2, static_cast<std::uint8_t>(i % 2)});
    // With N for ReceivedListed, 3 + (N - 1) messages have now been sent, which is N + 2. The list
    // holds the last N, so the first two have dropped out and the third is now the oldest.
    dump = DumpOf(rig);
    const auto& received = dump["received"];
    ASSERT_EQ(received.size(), ControllerDump::ReceivedListed);
    EXPECT_EQ(received.front(), json::parse(R"({"type": 15, "bytes": "0401000037"})"));
    // The loop's last i is ReceivedListed - 1, so ending on F201 relies on ReceivedListed being
    // even.
    EXPECT_EQ(received.back(), json::parse(R"({"type": 15, "bytes": "F201"})"));
    EXPECT_EQ(dump["messagesReceived"], ControllerDump::ReceivedListed + 2);
}

TEST(ControllerDump, TellsTheBootModeTheFlashsCrcAndTheLinkMessagesOfTheConnection) {
    PumpedController rig;
    // Computes the expected value independently of the dump, over the flash from address 0 to its
    // configured size. It reads the flash at each call, so it follows the edit made further down.
    const auto flashCrc = [&] {
        const auto flash = rig.controller->Firmware()->Boot().readFlash(0, FirmwareLinkConfigFor(0x1101).flashSize);
        return fmt::format("{:08X}", Quorbel::Checksums::qbCrc32(flash));
    };
    auto link = Dravin::Testing::Padded({0xF0, 0x00, 0x00, 0x00, 0x4A, 0x0A, 0x01, 0x34});
    rig.Send(link);
    rig.Send(link);
    rig.Send(link, 9);
    rig.Send({0x09});
    rig.Pump();
    auto dump = DumpOf(rig);
    EXPECT_EQ(dump["bootMode"], false);
    // Four messages were sent, but the link frame of type 9 and the 0x09 command do not count as
    // link messages.
    EXPECT_EQ(dump["linkMessagesThisConnection"], 2);
    const auto blank = dump["flashCrc"].get<std::string>();
    EXPECT_EQ(blank, flashCrc());
    // Eight digits at all times, so leading zeros are kept.
    EXPECT_EQ(blank.size(), 8u);

    // Changes three bytes far from the start, which a checksum over only the first part of the
    // flash would not notice.
    rig.controller->Firmware()->Boot().editFlash([](FlashMemory& flash) {
        flash.load(0xFFFF0, std::vector<std::uint8_t>{1, 2, 3});
    });
    rig.simulator.Unplug(rig.controller);
    dump = DumpOf(rig);
    EXPECT_EQ(dump["linkMessagesThisConnection"], 2) << "the last connection's";
    EXPECT_NE(dump["flashCrc"], blank) << "not the whole flash";
    EXPECT_EQ(dump["flashCrc"], flashCrc());

    // Boot mode is chosen while the controller is unplugged; plugging it in then opens a new
    // connection, whose link count starts at 0.
    rig.controller->StartInBootMode();
    rig.simulator.Plug(rig.controller);
    dump = DumpOf(rig);
    EXPECT_EQ(dump["bootMode"], true);
    EXPECT_EQ(dump["linkMessagesThisConnection"], 0);
}

// Readers compare dumps as text too: a dump is, byte for byte, the JSON library's print with an
// indent of 2 of what it holds, with no messages, with messages of every length and with
// vibrations.
TEST(ControllerDump, IsTheJsonLibrarysIndentedPrintOfWhatItHolds) {
    using Dravin::Platform::Accessory::D4XDevice;
    PumpedController rig;
    // ordered_json keeps the keys in the order of the file, where plain json would sort them and
    // the texts could differ. The newline is added because dump() does not end with one.
    const auto reprinted = [](const std::string& text) { return nlohmann::ordered_json::parse(text).dump(2) + "\n"; };
    auto text = DumpTextOf(rig);
    EXPECT_EQ(text, reprinted(text));
    EXPECT_NE(text.find("\"received\": [],"), std::string::npos) << text;

    rig.Send({0x09});
    rig.Send({0x00, 0x0F, 0x00, 0x00, 0x00, 0x64, 0x64, 0x00, 0x00}, 9);
    rig.Send(std::vector<std::uint8_t>(D4XDevice::MessageLength, 0xA5));
    rig.Pump();
    // One third has no finite decimal form, so this also checks that fractions are printed with
    // the library's own digits.
    Gamepad::FromGameController(*RawGameController::RawGameControllers().at(0))
        ->Vibration({.LeftMotor = 1.0 / 3, .RightMotor = 0.25, .RightTrigger = 1});
    text = DumpTextOf(rig);
    EXPECT_EQ(text, reprinted(text));
    const auto dump = json::parse(text);
    EXPECT_EQ(dump["received"].size(), 3u);
    std::string longest;
    for (std::size_t i = 0; i < D4XDevice::MessageLength; ++i) longest += "A5";
    // Even a message of full length is listed whole, with two hex digits for each byte.
    EXPECT_EQ(dump["received"][2]["bytes"], longest);
    EXPECT_EQ(dump["vibrations"].size(), 1u);
}
