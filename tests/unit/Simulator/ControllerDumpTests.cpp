#include "Checksums/Crc.h"
#include "Simulator/Controllers/ControllerDump.h"
#include "Simulator/Controllers/FirmwareLink.h"
#include "SimulatorRig.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <fstream>

using Dravin::Simulator::BootCode::FlashMemory;
using Dravin::Simulator::Controllers::ControllerDump;
using Dravin::Simulator::Controllers::FirmwareLinkConfigFor;
using Dravin::Testing::PumpedController;
using Dravin::Testing::TempFolder;
using nlohmann::json;

namespace {

json DumpOf(const PumpedController& rig) {
    TempFolder folder;
    ControllerDump(folder.Path() / "dump.json", "pad").Write(*rig.controller);
    return json::parse(std::ifstream(folder.Path() / "dump.json"));
}

}  // namespace

TEST(ControllerDump, ListsTheLastMessagesReceivedInOrderWithTheirTypesAsSent) {
    PumpedController rig;
    rig.Send({0x09});
    rig.Send({0x00, 0x0F, 0x00, 0x00, 0x00, 0x64, 0x64, 0x00, 0x00}, 9);
    rig.Send({0x04, 0x01, 0x00, 0x00, 0x37});
    auto dump = DumpOf(rig);
    EXPECT_EQ(dump["received"], json::parse(R"([{"type": 15, "bytes": "09"}, {"type": 9, "bytes": "000F00000064640000"},
                                                 {"type": 15, "bytes": "0401000037"}])"))
        << dump["received"].dump();
    EXPECT_EQ(dump["messagesReceived"], 3);
    EXPECT_TRUE(dump["memory"].contains("1"));

    // Rewritten after every message, so it keeps only the latest; the count goes on.
    for (std::size_t i = 1; i < ControllerDump::ReceivedListed; ++i) rig.Send({0xF2, static_cast<std::uint8_t>(i % 2)});
    dump = DumpOf(rig);
    const auto& received = dump["received"];
    ASSERT_EQ(received.size(), ControllerDump::ReceivedListed);
    EXPECT_EQ(received.front(), json::parse(R"({"type": 15, "bytes": "0401000037"})"));
    EXPECT_EQ(received.back(), json::parse(R"({"type": 15, "bytes": "F201"})"));
    EXPECT_EQ(dump["messagesReceived"], ControllerDump::ReceivedListed + 2);
}

TEST(ControllerDump, TellsTheBootModeTheFlashsCrcAndTheLinkMessagesOfTheConnection) {
    PumpedController rig;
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
    EXPECT_EQ(dump["linkMessagesThisConnection"], 2);
    const auto blank = dump["flashCrc"].get<std::string>();
    EXPECT_EQ(blank, flashCrc());
    EXPECT_EQ(blank.size(), 8u);

    rig.controller->Firmware()->Boot().editFlash([](FlashMemory& flash) { flash.load(0xFFFF0, std::vector<std::uint8_t>{1, 2, 3}); });
    rig.simulator.Unplug(rig.controller);
    dump = DumpOf(rig);
    EXPECT_EQ(dump["linkMessagesThisConnection"], 2) << "the last connection's";
    EXPECT_NE(dump["flashCrc"], blank) << "not the whole flash";
    EXPECT_EQ(dump["flashCrc"], flashCrc());

    rig.controller->StartInBootMode();
    rig.simulator.Plug(rig.controller);
    dump = DumpOf(rig);
    EXPECT_EQ(dump["bootMode"], true);
    EXPECT_EQ(dump["linkMessagesThisConnection"], 0);
}
