/*
 * Checks the protocol transactions one by one against a simulated controller: a test builds a rig,
 * sets up faults, runs a transaction and compares its result code with what the controller carried
 * out and what the host printed. The session comes from connectDevice, so the other transactions
 * are tried after it. Small helpers wrap one another to build fault rules, and tables of cases
 * state what each fault costs. Time is simulated, so waits of many seconds are counted, not spent.
 */
#include "SimRig.h"

#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"
#include "quorbel_product.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Quorbel::Testing::SimRig;
namespace Sim = Dravin::Simulator::BootCode;
using Sim::FaultAction;
using Sim::FaultPoint;
using Sim::FaultRule;

namespace {

// These codes appear in the controller's command log and choose which command a fault rule applies
// to. A command dropped before it is carried out leaves no entry in that log.
constexpr std::uint8_t Connect = 0xC0, DeviceInfo = 0xC1, Result = 0xC2, Erase = 0xC3, Write = 0xC4, ReadCrc = 0xC5,
                       Reset = 0xCA, Window = 0xCB;

// Without a command code the rule is tied to no command, which is enough where connecting is the
// only traffic. A test that connects first and then disturbs something else passes the code, so
// that the handshake stays out of it.
FaultRule fault(FaultPoint point, FaultAction action, std::optional<std::uint8_t> command = std::nullopt) {
    FaultRule rule;
    rule.point = point;
    rule.action = action;
    rule.command = command;
    return rule;
}

// A count of 0 means no limit. The corrupted-reply cases depend on it: with a rule that fired
// once, the second try would succeed instead of ending in result 12.
FaultRule every(FaultRule rule) {
    rule.times = 0;
    return rule;
}

// Narrows a frame fault to one frame of a block, counted from 1. Sequence 4 with a dropped reply
// frame lets frames 1 to 3 through and loses the fourth.
FaultRule atSequence(FaultRule rule, std::uint8_t sequence) {
    rule.sequence = sequence;
    return rule;
}

FaultRule delayed(FaultRule rule, std::chrono::milliseconds delay) {
    rule.delay = delay;
    return rule;
}

// Overwrites width bytes at offset, counted from the start of the reply block, in each reply to
// the command. The tests use offset 16 for the reply type and 20 for the status; from 24 on the
// meaning depends on the command.
FaultRule setField(std::uint8_t command, std::size_t offset, std::size_t width, std::uint32_t value) {
    FaultRule rule = every(fault(FaultPoint::Reply, FaultAction::SetField, command));
    rule.offset = offset;
    rule.width = width;
    rule.value = value;
    return rule;
}

std::vector<std::uint8_t> pattern(std::size_t length, std::uint8_t seed) {
    std::vector<std::uint8_t> data(length);
    for (std::size_t i = 0; i < length; ++i) {
        // 13 is odd, so a run of 256 bytes repeats no value, and the added i >> 8 moves each
        // further run up by one. With seed 9, byte 0 is 9 and byte 256 is 10, so two 256-byte
        // pieces written in the wrong order would be noticed.
        data[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 8));
    }
    return data;
}

int countOf(const std::vector<std::uint8_t>& codes, std::uint8_t code) {
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
}

}  // namespace

TEST(ConnectTransaction, AgreesOnTheSessionSeedWithTheController) {
    SimRig rig;
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    // The seed is dereferenced next, so a controller without a session has to end the test here.
    ASSERT_TRUE(rig.device().sessionSeed());
    EXPECT_EQ(rig.core().protocolState().sessionSeed, *rig.device().sessionSeed());
    EXPECT_EQ(rig.device().commandLog(), (std::vector<Sim::CommandRecord>{{Connect, Quorbel::Product::SdkId, 0}}));
    EXPECT_EQ(rig.record().count("failed"), 0);
}

// Prices each disturbance of the handshake in connects carried out and "failed" lines. A try has
// five waits of about a second and there are three tries, so a handshake that gets no reply at all
// prints fifteen lines. A reply that arrives complete but fails its checks costs four lines a try,
// hence twelve.
TEST(ConnectTransaction, FaultsCostWaitsAndTriesOrEndTheHandshake) {
    struct Case {
        const char* name;
        std::function<void(SimRig::BootCodeConfig&)> configure;
        std::function<void(SimRig&)> arrange;
        int result;
        int connectsCarriedOut;
        int failedLines;
    };
    // Being generic, this one lambda fits both the configure and the arrange column.
    auto none = [](auto&) {};
    // A lost host frame or acknowledgement is made good inside the same try, so the controller
    // still sees one connect. A reply of another type ends the handshake at once with 87, without
    // a second try. A reply 5.5 s late misses the five waits of the first try and so costs a
    // second connect.
    const Case cases[] = {
        {"the controller echoes another SDK id", [](auto& c) { c.sdkId = 0x11111111; }, none, -2, 1, 0},
        {"a reply of another type", none, [](SimRig& r) { r.device().addFault(setField(Connect, 16, 4, 3)); }, 87, 1,
         0},
        {"every reply corrupted", none,
         [](SimRig& r) { r.device().addFault(every(fault(FaultPoint::Reply, FaultAction::Corrupt))); }, 12, 3, 12},
        {"every reply with a foreign stamp", none,
         [](SimRig& r) { r.device().addFault(every(fault(FaultPoint::Reply, FaultAction::ForeignStamp))); }, 12, 3, 12},
        {"the first reply 1.5 s late", none,
         [](SimRig& r) { r.device().addFault(delayed(fault(FaultPoint::Reply, FaultAction::Delay), 1500ms)); }, 0, 1,
         1},
        {"the first reply after the fifth wait", none,
         [](SimRig& r) { r.device().addFault(delayed(fault(FaultPoint::Reply, FaultAction::Delay), 5500ms)); }, 0, 2,
         5},
        // Nothing of the reply is kept, so the next try's reply starts afresh.
        {"the first reply frame lost", none,
         [](SimRig& r) { r.device().addFault(atSequence(fault(FaultPoint::ReplyFrame, FaultAction::Drop), 1)); }, 0, 2,
         5},
        {"a host frame lost", none,
         [](SimRig& r) { r.device().addFault(atSequence(fault(FaultPoint::HostFrame, FaultAction::Drop), 5)); }, 0, 1,
         1},
        {"an acknowledgement lost", none,
         [](SimRig& r) { r.device().addFault(atSequence(fault(FaultPoint::Ack, FaultAction::Drop), 7)); }, 0, 1, 1},
        {"the first command garbled on the way", none,
         [](SimRig& r) { r.device().addFault(atSequence(fault(FaultPoint::HostFrame, FaultAction::Corrupt), 1)); }, 0,
         1, 5},
        {"the host sets another tool id", none,
         [](SimRig&) { QB_setSdkAndToolId(Quorbel::Product::SdkId, Quorbel::Product::ToolId ^ 0x0101); }, 12, 0, 15},
        {"host and controller both use other ids",
         [](auto& c) {
             // The arrange step gives the host the same two ids, so the handshake succeeds. The
             // case before it changes the host's tool id alone, and there the controller carries
             // out no connect.
             c.sdkId = 0x31323334;
             c.toolId = 0x1357;
         },
         [](SimRig&) { QB_setSdkAndToolId(0x31323334, 0x1357); }, 0, 1, 0},
        {"the controller is away", none, [](SimRig& r) { r.device().vanish(); }, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig::BootCodeConfig config;
        // The configuration goes into the rig's constructor, so it must be changed before the rig
        // exists, while faults need the finished rig.
        c.configure(config);
        SimRig rig(config);
        c.arrange(rig);
        EXPECT_EQ(rig.transactions().connectDevice(rig.link()), c.result);
        EXPECT_EQ(countOf(rig.commands(), Connect), c.connectsCarriedOut);
        EXPECT_EQ(rig.record().count("failed"), c.failedLines);
        if (c.result == 0) {
            EXPECT_EQ(rig.core().protocolState().sessionSeed, *rig.device().sessionSeed());
        } else {
            // A failed handshake leaves the tool id in place as the seed. This holds even for the
            // foreign SDK id, where the controller did carry out the connect.
            EXPECT_EQ(rig.core().protocolState().sessionSeed, rig.core().protocolState().toolId);
        }
    }
}

TEST(ConnectTransaction, ASilentControllerEndsWithTheTimeOutResult) {
    SimRig rig;
    rig.device().addFault(every(fault(FaultPoint::Ack, FaultAction::Drop)));
    EXPECT_EQ(rig.transactions().connectDevice(rig.link()), 12);
    EXPECT_EQ(rig.host().writes().size(), 90u) << "three tries of thirty copies of the first frame";
    // Ninety copies in ninety seconds make one second of waiting for each. The division drops
    // fractions, so a few extra milliseconds do not matter.
    EXPECT_EQ(rig.time().now() / 1s, 90);
}

TEST(ReadFlashCrcTransaction, ReportsTheControllersCrcOrItsRefusal) {
    auto data = pattern(0x800, 5);
    struct Case {
        const char* name;
        std::function<void(SimRig&)> arrange;
        std::uint32_t address;
        int result;
        std::uint16_t crc;
        int reads;
    };
    // A marker for the output value: finding it afterwards shows that a failed read did not write
    // to the caller's variable.
    const std::uint16_t untouched = 0xABCD;
    // A refusal by the controller is an answer, so it ends the transaction with -9 after one read,
    // while a corrupted reply is asked for again. The range case starts at 0xFFFF00, and adding
    // 0x800 bytes takes it past 0x1000000.
    const Case cases[] = {
        {"a good reply", [](SimRig&) {}, 0x4000, 0, Quorbel::Checksums::crc16(data), 1},
        {"status 5", [](SimRig& r) { r.device().addFault(setField(ReadCrc, 20, 4, 5)); }, 0x4000, -9, untouched, 1},
        {"a range past the end of the flash", [](SimRig&) {}, 0xFFFF00, -9, untouched, 1},
        {"the first reply corrupted",
         [](SimRig& r) { r.device().addFault(fault(FaultPoint::Reply, FaultAction::Corrupt, ReadCrc)); }, 0x4000, 0,
         Quorbel::Checksums::crc16(data), 2},
        {"the controller is away", [](SimRig& r) { r.device().vanish(); }, 0x4000, -1, untouched, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig;
        ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
        // The data is put straight into the flash, without an erase or write command.
        rig.device().editFlash([&](Sim::FlashMemory& flash) { flash.load(0x4000, data); });
        c.arrange(rig);
        std::uint16_t crc = untouched;
        EXPECT_EQ(rig.transactions().readFlashCrc(rig.link(), c.address, static_cast<std::uint32_t>(data.size()), &crc),
                  c.result);
        EXPECT_EQ(crc, c.crc);
        EXPECT_EQ(countOf(rig.commands(), ReadCrc), c.reads);
    }
}

TEST(DeviceInfoTransaction, HandsOverTheReplyOrTheControllersStatus) {
    SimRig::BootCodeConfig config;
    // Both modes are set explicitly so that the last two bytes checked below can be told apart: 2
    // and 16.
    config.layout.directoryMode = 2;
    config.layout.addressMode = 16;
    SimRig rig(config);
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    std::unique_ptr<Quorbel::Protocol::BlockLayout::Block> reply;
    ASSERT_EQ(rig.transactions().queryDeviceInfo(rig.link(), 0x4242, reply), 0);
    ASSERT_TRUE(reply);
    // The reply is handed over still scrambled with the session seed. Applying the same keystream
    // again restores the plain bytes, and since that happens in place it is done on a copy.
    auto plain = *reply;
    Quorbel::Checksums::scrambleWithSeed(rig.core().protocolState().sessionSeed, plain);
    EXPECT_EQ(Sim::BootBlock::readU32(plain, 16), 2u);
    EXPECT_EQ(Sim::BootBlock::readU32(plain, 20), 0u);
    // The stored information sits behind the type and status words, from byte 24, and is compared
    // in the form the layout gives it for the header seed.
    auto info = config.layout.storedInfo(Quorbel::Product::HeaderSeed);
    EXPECT_TRUE(std::equal(info.begin(), info.end(), plain.begin() + 24));
    EXPECT_EQ(plain[282], 2);
    EXPECT_EQ(plain[283], 16);
    // For this command the second value of the record is the key that was sent, not an address.
    EXPECT_EQ(rig.device().commandLog().back(), (Sim::CommandRecord{DeviceInfo, 0x4242, 0}));

    struct Case {
        const char* name;
        std::function<void(SimRig::BootCodeConfig&)> configure;
        std::function<void(SimRig&)> arrange;
        int result;
        int queries;
    };
    // The refused key is turned into -3, while any other status is passed on as it is, so 7 comes
    // back as 7. Both end after one query. A wrong reply type is tried three times here, unlike in
    // the handshake.
    const Case cases[] = {
        {"a key the controller refuses", [](auto& c) { c.acceptedKeys = {0x1234}; }, [](SimRig&) {}, -3, 1},
        {"another status", [](auto&) {}, [](SimRig& r) { r.device().addFault(setField(DeviceInfo, 20, 4, 7)); }, 7, 1},
        // The reply stays in the buffer, so every wait judges it again: five parse failures.
        {"replies of another type", [](auto&) {},
         [](SimRig& r) { r.device().addFault(setField(DeviceInfo, 16, 4, 9)); }, 87, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig::BootCodeConfig faulty;
        c.configure(faulty);
        SimRig other(faulty);
        ASSERT_EQ(other.transactions().connectDevice(other.link()), 0);
        c.arrange(other);
        std::unique_ptr<Quorbel::Protocol::BlockLayout::Block> none;
        EXPECT_EQ(other.transactions().queryDeviceInfo(other.link(), 0xFFFF, none), c.result);
        // The caller tests the pointer, so a failed query must leave it empty.
        EXPECT_FALSE(none);
        EXPECT_EQ(countOf(other.commands(), DeviceInfo), c.queries);
    }
}

TEST(DeviceInfoTransaction, AReplyCutShortSpoilsTheNextTryToo) {
    // Frames 1 to 3 of the first reply arrive, frame 4 is lost: the second try's reply is taken
    // as the continuation (its frames from 3 on behind the first reply's start) and fails its
    // checks; the third try is clean.
    SimRig rig;
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    // Added after the handshake and tied to the command, the rule can hit nothing but the first
    // device information reply.
    rig.device().addFault(atSequence(fault(FaultPoint::ReplyFrame, FaultAction::Drop, DeviceInfo), 4));
    std::unique_ptr<Quorbel::Protocol::BlockLayout::Block> reply;
    EXPECT_EQ(rig.transactions().queryDeviceInfo(rig.link(), 0xFFFF, reply), 0);
    EXPECT_TRUE(reply);
    EXPECT_EQ(countOf(rig.commands(), DeviceInfo), 3);
    // Five lines for the first try, whose reply never becomes complete, four for the second, which
    // fails its checks, and none for the third.
    EXPECT_EQ(rig.record().count("failed"), 9);
}

TEST(UpgradeResultTransaction, TakesTheTextOnlyWhenItsCrcAndLengthHold) {
    const std::string text = "all regions verified";
    struct Case {
        const char* name;
        std::function<void(SimRig&)> arrange;
        std::size_t buffer;
        std::uint32_t textLength;
        bool copied;
    };
    // The text has 20 characters. With a buffer of 4 nothing is copied, yet the length still comes
    // back as 20, so the caller can learn the size needed. A text that fails its checks gives
    // length 0. The call returns 0 in each case.
    const Case cases[] = {
        {"a good reply", [](SimRig&) {}, 512, static_cast<std::uint32_t>(text.size()), true},
        {"a text CRC that does not match",
         [&](SimRig& r) {
             // Flipping the lowest bit of the right CRC gives a value that is sure to differ from
             // it. The 485 in the next case is the first length above the limit.
             auto crc =
                 Quorbel::Checksums::crc16(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
             r.device().addFault(setField(Result, 24, 2, crc ^ 1u));
         },
         512, 0, false},
        {"a length above 484", [](SimRig& r) { r.device().addFault(setField(Result, 26, 2, 485)); }, 512, 0, false},
        {"a buffer too small for the text", [](SimRig&) {}, 4, static_cast<std::uint32_t>(text.size()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig::BootCodeConfig config;
        config.resultText = text;
        config.resultStatus = 3;
        SimRig rig(config);
        ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
        c.arrange(rig);
        std::vector<std::uint8_t> buffer(c.buffer, 0);
        std::uint32_t status = 0;
        // Starts at a value no case expects, so a length left unset would show.
        std::uint32_t length = 99;
        EXPECT_EQ(rig.transactions().queryUpgradeResult(rig.link(), status, buffer, length), 0);
        EXPECT_EQ(status, 3u) << "the status is passed on, never judged here";
        EXPECT_EQ(length, c.textLength);
        // Compares no more than the buffer holds; taking the text's full 20 bytes from the 4-byte
        // buffer would read past its end.
        EXPECT_EQ(
            std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(c.buffer, text.size()))),
            c.copied ? text : std::string(std::min(c.buffer, text.size()), '\0'));
    }
}

TEST(ResetTransaction, SendsEachFrameOnceThenPauses) {
    struct Case {
        const char* name;
        std::function<void(SimRig&)> arrange;
        std::size_t writes;
        int failedLines;
    };
    // A command is ten frames. The reset does not repeat a frame whose acknowledgement is missing,
    // because the controller may already be restarting: the loss costs a line, not a write. When
    // the first write fails, the other nine are not tried. The result is 0 all the same.
    const Case cases[] = {
        {"the controller restarts", [](SimRig&) {}, 10, 0},
        {"the last acknowledgement lost in the restart",
         [](SimRig& r) { r.device().addFault(atSequence(fault(FaultPoint::Ack, FaultAction::Drop, Reset), 10)); }, 10,
         1},
        {"the controller is away", [](SimRig& r) { r.device().vanish(); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig::BootCodeConfig config;
        // Long enough that the controller is still away when the test looks, after the lost
        // acknowledgement and the 500 ms pause.
        config.resetDowntime = 5s;
        SimRig rig(config);
        ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
        c.arrange(rig);
        // The handshake has already written frames, so only the difference counts.
        auto writesBefore = rig.host().writes().size();
        EXPECT_EQ(rig.transactions().sendReset(rig.link()), 0);
        EXPECT_EQ(rig.host().writes().size() - writesBefore, c.writes);
        EXPECT_EQ(rig.record().count("failed"), c.failedLines);
        EXPECT_EQ(rig.record().sleeps.back(), 500ms);
        EXPECT_FALSE(rig.device().online());
    }
}

TEST(ResetTransaction, TheControllerComesBackWithoutASession) {
    SimRig rig;  // away for 1500 ms after a reset
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    auto firstSeed = rig.core().protocolState().sessionSeed;
    ASSERT_EQ(rig.transactions().sendReset(rig.link()), 0);
    EXPECT_EQ(rig.transactions().connectDevice(rig.link()), -1) << "writes fail while it is away";
    // The reset itself paused for 500 ms, and this 1000 ms completes the 1500 ms.
    rig.core().platform().sleep(1000ms);
    ASSERT_TRUE(rig.device().online());
    std::uint16_t crc = 0;
    EXPECT_EQ(rig.transactions().readFlashCrc(rig.link(), 0, 16, &crc), 12) << "no session: the command is dropped";
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    EXPECT_NE(rig.core().protocolState().sessionSeed, firstSeed);
    EXPECT_EQ(rig.transactions().readFlashCrc(rig.link(), 0, 16, &crc), 0);
    // The connect that failed and the read without a session are missing from the log, since the
    // controller carried out neither.
    EXPECT_EQ(rig.commands(), (std::vector<std::uint8_t>{Connect, Reset, Connect, ReadCrc}));
}

TEST(EraseTransaction, SplitsTheRangeIntoTheLargestAlignedUnits) {
    struct Case {
        std::uint32_t address, length, unit;
        std::vector<Sim::CommandRecord> erases;
    };
    // A 65536-byte erase is taken when the address is a multiple of it and at least that much is
    // left. From 0x10000 with 0x12000 bytes this gives one large erase, then two of 4096 for the
    // remaining 0x2000. The range at 0x1F000 is too short and not aligned, and an empty range
    // sends nothing yet succeeds.
    const Case cases[] = {
        {0x10000, 0x12000, 4096, {{Erase, 0x10000, 65536}, {Erase, 0x20000, 4096}, {Erase, 0x21000, 4096}}},
        {0x100, 0x300, 256, {{Erase, 0x100, 256}, {Erase, 0x200, 256}, {Erase, 0x300, 256}}},
        {0x1F000, 0x2000, 4096, {{Erase, 0x1F000, 4096}, {Erase, 0x20000, 4096}}},
        {0x4000, 0, 4096, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SimRig rig;
        ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
        // Erased flash reads 0xFF, so it is filled with zeros first; otherwise an erase that did
        // nothing would pass.
        std::vector<std::uint8_t> zeros(0x40000, 0);
        rig.device().editFlash([&](Sim::FlashMemory& flash) { flash.load(0, zeros); });
        auto writesBefore = rig.host().writes().size();
        ASSERT_EQ(rig.transactions().eraseFlash(rig.link(), c.address, c.length, c.unit), 0);
        auto log = rig.device().commandLog();
        // The first record is the connect and is skipped.
        EXPECT_EQ(std::vector<Sim::CommandRecord>(log.begin() + 1, log.end()), c.erases);
        EXPECT_EQ(rig.host().writes().size() - writesBefore, 10 * c.erases.size()) << "one batch, no replies";
        EXPECT_EQ(rig.device().readFlash(c.address, c.length), std::vector<std::uint8_t>(c.length, 0xFF));
    }
}

TEST(EraseTransaction, FailsAfterThreeFailedSends) {
    SimRig rig;
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    rig.device().vanish();
    auto writesBefore = rig.host().writes().size();
    EXPECT_EQ(rig.transactions().eraseFlash(rig.link(), 0, 0x2000, 4096), -14);
    EXPECT_EQ(rig.host().writes().size() - writesBefore, 3u);
    // The controller is still away, yet the result is -8 and not -14: a unit of 0 is turned down
    // before the link is used.
    EXPECT_EQ(rig.transactions().eraseFlash(rig.link(), 0, 0x2000, 0), -8);
}

TEST(WriteTransaction, WritesTheFirstPieceLast) {
    SimRig rig;
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    // 600 bytes make pieces of 256, 256 and 88. The piece at 0x30000 goes last, so a write that
    // breaks off earlier leaves the start of the range unwritten.
    auto data = pattern(600, 9);
    ASSERT_EQ(rig.transactions().writeFlash(rig.link(), 0x30000, data), 0);
    auto log = rig.device().commandLog();
    EXPECT_EQ(std::vector<Sim::CommandRecord>(log.begin() + 1, log.end()),
              (std::vector<Sim::CommandRecord>{{Write, 0x30100, 256}, {Write, 0x30200, 88}, {Write, 0x30000, 256}}));
    EXPECT_EQ(rig.device().readFlash(0x30000, 600), data);

    ASSERT_EQ(rig.transactions().writeFlash(rig.link(), 0x40000, {}), 0);
    // Empty data still sends one write, of length 0.
    EXPECT_EQ(rig.device().commandLog().back(), (Sim::CommandRecord{Write, 0x40000, 0}));

    rig.device().vanish();
    EXPECT_EQ(rig.transactions().writeFlash(rig.link(), 0x30000, data), -10);
}

TEST(WindowTransaction, SendsTheWindowOrTheLastFailure) {
    SimRig rig;
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    ASSERT_EQ(rig.transactions().setFlashWindow(rig.link(), 0x10000, 0x18000), 0);
    EXPECT_EQ(rig.device().commandLog().back(), (Sim::CommandRecord{Window, 0x10000, 0x18000}));
    rig.device().vanish();
    auto writesBefore = rig.host().writes().size();
    // Three failed sends, as with an erase, but the link's own -1 is returned instead of a code of
    // the transaction's own.
    EXPECT_EQ(rig.transactions().setFlashWindow(rig.link(), 0, 0), -1);
    EXPECT_EQ(rig.host().writes().size() - writesBefore, 3u);
}

// Runs four questions against five faults, twenty fresh rigs, to show that they share the same
// waiting and retry rules. The CRC question passes no output pointer and the result question an
// empty buffer, which both transactions accept.
TEST(QuestionTransactions, WaitForLateRepliesAndGiveUpAfterThreeTries) {
    struct Question {
        const char* name;
        std::uint8_t command;
        std::function<int(SimRig&)> ask;
    };
    const Question questions[] = {
        {"connect", Connect, [](SimRig& r) { return r.transactions().connectDevice(r.link()); }},
        {"device information", DeviceInfo,
         [](SimRig& r) {
             std::unique_ptr<Quorbel::Protocol::BlockLayout::Block> reply;
             return r.transactions().queryDeviceInfo(r.link(), 0xFFFF, reply);
         }},
        {"read CRC", ReadCrc, [](SimRig& r) { return r.transactions().readFlashCrc(r.link(), 0, 256, nullptr); }},
        {"upgrade result", Result,
         [](SimRig& r) {
             std::uint32_t status = 0;
             std::uint32_t length = 0;
             return r.transactions().queryUpgradeResult(r.link(), status, {}, length);
         }},
    };
    struct Fault {
        const char* name;
        // Takes the command code so that the rule hits the question under test and not the
        // handshake before it. An empty result means that no rule is added.
        std::function<std::optional<FaultRule>(std::uint8_t)> rule;
        int result;
        int asked;
        int failedLines;
    };
    // A reply 4.5 s late arrives in the fifth wait, after four failed ones, so the question is
    // still asked once.
    const Fault faults[] = {
        {"no fault", [](std::uint8_t) { return std::optional<FaultRule>(); }, 0, 1, 0},
        {"the reply 1.5 s late",
         [](std::uint8_t c) -> std::optional<FaultRule> {
             return delayed(fault(FaultPoint::Reply, FaultAction::Delay, c), 1500ms);
         },
         0, 1, 1},
        {"the reply 4.5 s late",
         [](std::uint8_t c) -> std::optional<FaultRule> {
             return delayed(fault(FaultPoint::Reply, FaultAction::Delay, c), 4500ms);
         },
         0, 1, 4},
        {"every reply corrupted",
         [](std::uint8_t c) -> std::optional<FaultRule> {
             return every(fault(FaultPoint::Reply, FaultAction::Corrupt, c));
         },
         12, 3, 12},
        {"every command dropped by the controller",
         [](std::uint8_t c) -> std::optional<FaultRule> {
             return every(fault(FaultPoint::Command, FaultAction::Drop, c));
         },
         12, 0, 15},
    };
    for (const Question& q : questions) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(q.name) + ", " + f.name);
            SimRig rig;
            if (q.command != Connect) {
                ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
            }
            if (auto rule = f.rule(q.command)) {
                rig.device().addFault(*rule);
            }
            // Drops what the handshake printed, so the count covers the question alone.
            rig.record().console.clear();
            auto start = rig.time().now();
            EXPECT_EQ(q.ask(rig), f.result);
            EXPECT_EQ(countOf(rig.commands(), q.command), f.asked);
            EXPECT_EQ(rig.record().count("failed"), f.failedLines);
            // Three tries of five one-second waits take 15 s at most, and one second is left as
            // slack.
            EXPECT_LT(rig.time().now() - start, 16s);
        }
    }
}
