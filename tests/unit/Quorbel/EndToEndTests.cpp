/*
 * Runs whole upgrade conversations between the protocol code and the simulated controller, in
 * virtual time. The function converse performs the steps in a fixed order and collects their
 * results; one test compares a clean run with the exact command log, the other repeats the run
 * with one disturbance per case. Erase and write are not answered by default, so their result 0
 * does not prove that flash changed. That proof comes from the CRCs read back before and after
 * writing.
 */
#include "SimRig.h"

#include "Checksums/Crc.h"
#include "quorbel_product.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Quorbel::Testing::SimRig;
namespace Sim = Dravin::Simulator::BootCode;
using Sim::CommandRecord;
using Sim::FaultAction;
using Sim::FaultPoint;
using Sim::FaultRule;

namespace {

constexpr std::uint8_t Connect = 0xC0, DeviceInfo = 0xC1, Result = 0xC2, Erase = 0xC3, Write = 0xC4, ReadCrc = 0xC5,
                       Reset = 0xCA, Window = 0xCB;
constexpr std::uint32_t RegionAddress = 0x10000;
constexpr std::uint32_t PageSize = 4096;

// Without a command the rule applies to traffic of whatever command, and nth picks the match at
// which it first acts, counted from 1. Further limits such as sequence, delay or times are set on
// the returned rule.
FaultRule rule(FaultPoint point, FaultAction action, std::optional<std::uint8_t> command = std::nullopt, int nth = 1) {
    FaultRule r;
    r.point = point;
    r.action = action;
    r.command = command;
    r.nth = nth;
    return r;
}

std::vector<std::uint8_t> image(std::size_t length) {
    std::vector<std::uint8_t> data(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The values step by 31 and wrap at 256: 7, 38, 69 and so on.
        data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    return data;
}

// What one pass of an upgrade's conversation yields: the transaction results and the CRCs
// the controller reported for the blank check and the verify.
struct Conversation {
    // The 99 marks a step that has not run, so that it cannot pass for a success, which is 0.
    int connect = 99, deviceInfo = 99, windowOpen = 99, erase = 99, blankCheck = 99, write = 99, verify = 99,
        windowClose = 99, result = 99, reset = 99;
    std::uint16_t blankCrc = 0, verifyCrc = 0;
    std::string resultText;
};

// The conversation an upgrade holds with the boot code for one region, all through the link
// that the exported functions set up: connect, device information, window, erase, blank check,
// write, verify, window, result, reset.
Conversation converse(SimRig& rig, const std::vector<std::uint8_t>& data) {
    auto& tx = rig.transactions();
    const auto& link = rig.link();
    auto length = static_cast<std::uint32_t>(data.size());
    Conversation c;
    c.connect = tx.connectDevice(link);
    std::unique_ptr<Quorbel::Protocol::BlockLayout::Block> info;
    c.deviceInfo = tx.queryDeviceInfo(link, rig.core().singleLayoutState().firmwareKey, info);
    c.windowOpen = tx.setFlashWindow(link, RegionAddress, RegionAddress + length);
    c.erase = tx.eraseFlash(link, RegionAddress, length, PageSize);
    c.blankCheck = tx.readFlashCrc(link, RegionAddress, length, &c.blankCrc);
    c.write = tx.writeFlash(link, RegionAddress, data);
    c.verify = tx.readFlashCrc(link, RegionAddress, length, &c.verifyCrc);
    c.windowClose = tx.setFlashWindow(link, 0, 0);
    std::uint32_t status = 0;
    std::uint32_t textLength = 0;
    std::vector<std::uint8_t> text(512, 0);
    c.result = tx.queryUpgradeResult(link, status, text, textLength);
    // The buffer is larger than the text, so the reported length decides how much is taken; it
    // starts at 0, which gives an empty text if the query does not set it.
    c.resultText.assign(text.begin(), text.begin() + textLength);
    c.reset = tx.sendReset(link);
    return c;
}

std::vector<CommandRecord> cleanLog(std::uint32_t length) {
    // The two erase entries are fixed, one 64 KiB block and one 4 KiB page, so this log fits
    // lengths above 0x10000 up to 0x11000.
    std::vector<CommandRecord> log{{Connect, Quorbel::Product::SdkId, 0},           {DeviceInfo, 0xFFFF, 0},
                                   {Window, RegionAddress, RegionAddress + length}, {Erase, RegionAddress, 65536},
                                   {Erase, RegionAddress + 65536, PageSize},        {ReadCrc, RegionAddress, length}};
    // The first 256 bytes are written last. A write that breaks off earlier therefore leaves the
    // start of the region erased. For 0x10900 bytes this makes 264 entries here and one more
    // below.
    for (std::uint32_t offset = 256; offset < length; offset += 256) {
        log.push_back({Write, RegionAddress + offset, std::min<std::uint32_t>(256, length - offset)});
    }
    log.push_back({Write, RegionAddress, 256});
    log.push_back({ReadCrc, RegionAddress, length});
    log.push_back({Window, 0, 0});
    log.push_back({Result, 0, 0});
    log.push_back({Reset, 0, 0});
    return log;
}

}  // namespace

TEST(EndToEnd, AFullConversationThroughTheExportedLink) {
    // The 0x900 bytes beyond 64 KiB make the erase use both of its units.
    const auto data = image(0x10000 + 0x900);
    SimRig rig;
    QB_setSdkAndToolId(Quorbel::Product::SdkId, Quorbel::Product::ToolId);
    Conversation c = converse(rig, data);

    EXPECT_EQ(c.connect, 0);
    EXPECT_EQ(c.deviceInfo, 0);
    EXPECT_EQ(c.windowOpen, 0);
    EXPECT_EQ(c.erase, 0);
    EXPECT_EQ(c.blankCheck, 0);
    EXPECT_EQ(c.blankCrc, Quorbel::Checksums::crc16OfErased(data.size()));
    EXPECT_EQ(c.write, 0);
    EXPECT_EQ(c.verify, 0);
    EXPECT_EQ(c.verifyCrc, Quorbel::Checksums::crc16(data));
    EXPECT_EQ(c.windowClose, 0);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.resultText, "upgrade complete");
    EXPECT_EQ(c.reset, 0);
    EXPECT_EQ(rig.device().commandLog(), cleanLog(static_cast<std::uint32_t>(data.size())));
    EXPECT_EQ(rig.device().readFlash(RegionAddress, static_cast<std::uint32_t>(data.size())), data);
    EXPECT_EQ(rig.record().count("failed"), 0);
    // One such line is printed per header built, so equal counts mean that no command block was
    // built without reaching the controller.
    EXPECT_EQ(rig.record().count("random_key:0x"), static_cast<int>(rig.device().linkStats().blocksCompleted));
    EXPECT_LT(rig.time().now(), 2s);
}

TEST(EndToEnd, InjectedFaultsGiveTheProtocolsResults) {
    const auto data = image(0x1800);
    const auto length = static_cast<std::uint32_t>(data.size());
    const std::uint16_t goodVerify = Quorbel::Checksums::crc16(data);
    const std::uint16_t goodBlank = Quorbel::Checksums::crc16OfErased(length);

    struct Case {
        const char* name;
        std::function<void(SimRig::BootCodeConfig&)> configure;
        std::function<void(SimRig&)> arrange;
        std::function<void(const Conversation&, SimRig&)> check;
    };
    // Generic, so that it can stand in for both an empty configure and an empty arrange step.
    auto none = [](auto&) {};
    const Case cases[] = {
        {"frames and acknowledgements lost or late now and then", none,
         [](SimRig& r) {
             r.device().addFault(rule(FaultPoint::HostFrame, FaultAction::Drop, std::nullopt, 3));
             r.device().addFault(rule(FaultPoint::Ack, FaultAction::Drop, std::nullopt, 17));
             FaultRule late = rule(FaultPoint::Ack, FaultAction::Delay, Write, 12);
             late.delay = 1500ms;
             r.device().addFault(late);
         },
         [&](const Conversation& c, SimRig& r) {
             EXPECT_EQ(c.verify, 0);
             EXPECT_EQ(c.verifyCrc, goodVerify);
             EXPECT_EQ(r.device().readFlash(RegionAddress, length), data);
             // A dropped or late acknowledgement makes the host repeat a frame the controller
             // already has, which gives two duplicates. The dropped host frame adds none, as its
             // first copy never arrived.
             EXPECT_GE(r.device().linkStats().duplicates, 2);
         }},
        {"the verify's first reply loses its first frame", none,
         [](SimRig& r) {
             // The blank check's reply is the first CRC reply, so the second match with sequence 1
             // is the first frame of the verify's reply.
             FaultRule lost = rule(FaultPoint::ReplyFrame, FaultAction::Drop, ReadCrc, 2);
             lost.sequence = 1;
             r.device().addFault(lost);
         },
         [&](const Conversation& c, SimRig& r) {
             EXPECT_EQ(c.verify, 0);
             EXPECT_EQ(c.verifyCrc, goodVerify);
             auto codes = r.commands();
             EXPECT_EQ(std::count(codes.begin(), codes.end(), ReadCrc), 3) << "the blank check and two verify tries";
         }},
        {"a write command garbled on the way", none,
         [](SimRig& r) {
             FaultRule garbled = rule(FaultPoint::HostFrame, FaultAction::Corrupt, Write, 1);
             garbled.sequence = 1;
             r.device().addFault(garbled);
         },
         [&](const Conversation& c, SimRig&) {
             EXPECT_EQ(c.write, 0) << "a write is not answered; only the verify shows the loss";
             EXPECT_EQ(c.verify, 0);
             EXPECT_NE(c.verifyCrc, goodVerify);
         }},
        {"a bit stuck at 0", none,
         [](SimRig& r) {
             // The byte at offset 5 of the image is 5 * 31 + 7 = 162, or 0xA2. With bit 7 held at
             // 0 it reads 0x22, and an erased byte reads 0x7F, so both CRCs change.
             r.device().editFlash([](Sim::FlashMemory& f) { f.setStuckBits(RegionAddress + 5, 0x80, 0); });
         },
         [&](const Conversation& c, SimRig&) {
             EXPECT_NE(c.blankCrc, goodBlank);
             EXPECT_NE(c.verifyCrc, goodVerify);
         }},
        {"an erase that does nothing", none,
         [&](SimRig& r) {
             r.device().editFlash([&](Sim::FlashMemory& f) {
                 // Old contents of 0x0F that survive the erase limit what can be written: 0x26 at
                 // offset 1 becomes 0x26 & 0x0F = 0x06.
                 f.program(RegionAddress, std::vector<std::uint8_t>(length, 0x0F));
                 f.setEraseWorks(false);
             });
         },
         [&](const Conversation& c, SimRig&) {
             EXPECT_EQ(c.erase, 0);
             EXPECT_NE(c.blankCrc, goodBlank);
             EXPECT_NE(c.verifyCrc, goodVerify);
         }},
        {"the controller refuses every CRC read", none,
         [](SimRig& r) {
             FaultRule refused = rule(FaultPoint::Reply, FaultAction::SetField, ReadCrc);
             // With times at 0 the rule keeps acting on later matches, so the verify is refused
             // like the blank check.
             refused.times = 0;
             refused.value = 2;
             r.device().addFault(refused);
         },
         [](const Conversation& c, SimRig&) {
             EXPECT_EQ(c.blankCheck, -9);
             EXPECT_EQ(c.verify, -9);
         }},
        {"the controller answers erase, write and window too",
         [](auto& config) { config.replyToSilentCommands = true; }, none,
         [&](const Conversation& c, SimRig&) {
             // The extra replies arrive ahead of the CRC reply, and the host must not take one of
             // them for its answer.
             EXPECT_EQ(c.blankCheck, 0);
             EXPECT_EQ(c.blankCrc, goodBlank);
             EXPECT_EQ(c.verifyCrc, goodVerify);
             EXPECT_EQ(c.result, 0);
         }},
        {"the controller's key does not fit", [](auto& config) { config.acceptedKeys = {0x0001}; }, none,
         [](const Conversation& c, SimRig&) {
             EXPECT_EQ(c.connect, 0);
             EXPECT_EQ(c.deviceInfo, -3);
         }},
        {"a controller that stops acknowledging after connecting", none,
         [](SimRig& r) {
             // The connect block's ten frames use up acknowledgements 1 to 10, so the 11th belongs
             // to the device information block.
             FaultRule silent = rule(FaultPoint::Ack, FaultAction::Drop, std::nullopt, 11);
             silent.times = 0;
             r.device().addFault(silent);
         },
         [](const Conversation& c, SimRig& r) {
             EXPECT_EQ(c.connect, 0);
             EXPECT_EQ(c.deviceInfo, 12);
             EXPECT_EQ(c.erase, -14);
             EXPECT_EQ(c.write, -10);
             EXPECT_EQ(c.verify, 12);
             EXPECT_EQ(c.windowClose, 12);
             EXPECT_EQ(c.result, 12);
             // The reset reports 0 even though its frames go unacknowledged.
             EXPECT_EQ(c.reset, 0);
             EXPECT_LT(r.time().now(), 2000s) << "every step ends";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig::BootCodeConfig config;
        c.configure(config);
        // The configuration has to be complete before the rig is built from it, while faults and
        // flash edits need the finished device; hence the two separate steps.
        SimRig rig(config);
        c.arrange(rig);
        Conversation result = converse(rig, data);
        EXPECT_EQ(result.connect, 0);
        c.check(result, rig);
    }
}
