/*
 * Runs whole flash transactions against the simulated controller while it answers from its own
 * thread. The first test walks through connect, erase, write and result query without faults; the
 * second delays acknowledgements and reply frames so that resends overlap with late answers. Both
 * check the data twice, by the CRC read over the link and by reading the simulator's flash
 * directly.
 */
#include "ThreadedRig.h"

#include "Checksums/Crc.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using Quorbel::Testing::ThreadedRig;
namespace Sim = Dravin::Simulator::BootCode;

namespace {

constexpr int SpeedUp = 10;

// Transactions driven from the test's thread over a link open as "F".
class ThreadedLinkRig : public ThreadedRig {
public:
    // The link opens in the body because the base constructor must first have attached the device
    // that answers the host's frames.
    explicit ThreadedLinkRig(BootCodeConfig config = {}) : ThreadedRig(SpeedUp, std::move(config)) { host().open(); }

    Quorbel::Protocol::Transactions& transactions() { return host().core().transactions(); }
    const Quorbel::Link::DeviceRecord& link() { return host().record(); }
    Quorbel::Link::GipLink& gipLink() { return host().core().link(); }
    std::size_t framesWritten() { return host().writes().size(); }
};

// Mixing in the higher bits makes 256-byte blocks differ, so misplaced blocks show up: byte 0 is
// 0x00, but byte 0x100 is 0x02. A plain counter would repeat in each block.
std::vector<std::uint8_t> image(std::size_t length) {
    std::vector<std::uint8_t> data(length);
    for (std::size_t i = 0; i < length; ++i) {
        data[i] = static_cast<std::uint8_t>(i ^ (i >> 7));
    }
    return data;
}

Sim::FaultRule ackLate(int nth) {
    Sim::FaultRule rule;
    rule.point = Sim::FaultPoint::Ack;
    rule.action = Sim::FaultAction::Delay;
    // In the controller's time; at ten times speed this is about 250 ms real.
    rule.delay = 2500ms;
    rule.nth = nth;
    return rule;
}

}  // namespace

TEST(ThreadedLink, AConversationWithTheControllersOwnThread) {
    ThreadedLinkRig rig;
    const auto data = image(0x2000);
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    std::unique_ptr<Quorbel::Protocol::BlockLayout::Block> info;
    ASSERT_EQ(rig.transactions().queryDeviceInfo(rig.link(), 0xFFFF, info), 0);
    ASSERT_EQ(rig.transactions().setFlashWindow(rig.link(), 0x20000, 0x22000), 0);
    ASSERT_EQ(rig.transactions().eraseFlash(rig.link(), 0x20000, 0x2000, 4096), 0);
    std::uint16_t crc = 0;
    ASSERT_EQ(rig.transactions().readFlashCrc(rig.link(), 0x20000, 0x2000, &crc), 0);
    // Checking the erased CRC first shows that the later match comes from the write and not from
    // earlier contents.
    EXPECT_EQ(crc, Quorbel::Checksums::crc16OfErased(0x2000));
    ASSERT_EQ(rig.transactions().writeFlash(rig.link(), 0x20000, data), 0);
    ASSERT_EQ(rig.transactions().readFlashCrc(rig.link(), 0x20000, 0x2000, &crc), 0);
    EXPECT_EQ(crc, Quorbel::Checksums::crc16(data));
    // Starts at 1 so that the 0 expected below must come from the query.
    std::uint32_t status = 1;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> text(64);
    ASSERT_EQ(rig.transactions().queryUpgradeResult(rig.link(), status, text, length), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + length), "upgrade complete");
    EXPECT_EQ(rig.device().readFlash(0x20000, 0x2000), data);
}

TEST(ThreadedLink, LateAcknowledgementsRaceTheResentCopies) {
    ThreadedLinkRig rig;
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    // Added after connecting, so the connection itself runs without these delays.
    for (int nth : {15, 38, 61, 84}) {
        rig.device().addFault(ackLate(nth));
    }
    Sim::FaultRule lateFrames;
    lateFrames.point = Sim::FaultPoint::ReplyFrame;
    lateFrames.action = Sim::FaultAction::Delay;
    lateFrames.delay = 20ms;
    lateFrames.sequence = 3;
    lateFrames.times = 0;
    rig.device().addFault(lateFrames);

    const auto data = image(0x1000);
    // Taken after connecting, so the difference below covers just the write and the CRC read.
    const std::size_t before = rig.framesWritten();
    ASSERT_EQ(rig.transactions().writeFlash(rig.link(), 0x8000, data), 0);
    std::uint16_t crc = 0;
    ASSERT_EQ(rig.transactions().readFlashCrc(rig.link(), 0x8000, 0x1000, &crc), 0);
    EXPECT_EQ(crc, Quorbel::Checksums::crc16(data));
    EXPECT_EQ(rig.device().readFlash(0x8000, 0x1000), data);
    // More than 170 frames must have gone out for these two transactions.
    EXPECT_GT(rig.framesWritten() - before, 16 * 10 + 10u) << "late acknowledgements cost resends";
    // Late or repeated acknowledgements must not leave a frame still waiting once the transactions
    // are done.
    EXPECT_EQ(rig.gipLink().outstandingFrames(), 0);
}
