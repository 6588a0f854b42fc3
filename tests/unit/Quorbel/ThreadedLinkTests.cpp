#include "HostHarness.h"
#include "ScaledPlatform.h"

#include "Checksums/Crc.h"
#include "Simulator/BootCode/BootCode.h"
#include "Simulator/BootCode/ThreadScheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using Quorbel::Testing::HostHarness;
using Quorbel::Testing::ScaledPlatform;
namespace Sim = Dravin::Simulator::BootCode;

namespace {

constexpr int SpeedUp = 10;

// The library on real threads: the test's thread drives the transactions, the controller's
// own thread answers and feeds every frame through QB_handleGipData, as the host's message
// thread does.
class ThreadedRig {
public:
    explicit ThreadedRig(Sim::BootCodeConfig config = {})
        : device_(withThreads(std::move(config)), scheduler_, HostHarness::feed) {
        host_.setDevice([this](std::span<const std::uint8_t> frame) { return device_.receiveFrame(frame); });
        host_.open();
    }
    ~ThreadedRig() { scheduler_.stop(); }

    Quorbel::Protocol::Transactions& transactions() { return host_.core().transactions(); }
    const Quorbel::Link::DeviceRecord& link() { return host_.record(); }
    Sim::BootCode& device() { return device_; }
    Quorbel::Link::GipLink& gipLink() { return host_.core().link(); }
    std::size_t framesWritten() const { return host_.writes().size(); }

private:
    static Sim::BootCodeConfig withThreads(Sim::BootCodeConfig config) {
        config.threadedDelivery = true;
        return config;
    }

    HostHarness host_{std::make_unique<ScaledPlatform>(SpeedUp)};
    Sim::ThreadScheduler scheduler_{std::chrono::microseconds{1000 / SpeedUp}};
    Sim::BootCode device_;
};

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
    rule.delay = 2500ms;
    rule.nth = nth;
    return rule;
}

}  // namespace

TEST(ThreadedLink, AConversationWithTheControllersOwnThread) {
    ThreadedRig rig;
    const auto data = image(0x2000);
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    std::unique_ptr<Quorbel::Protocol::BlockLayout::Block> info;
    ASSERT_EQ(rig.transactions().queryDeviceInfo(rig.link(), 0xFFFF, info), 0);
    ASSERT_EQ(rig.transactions().setFlashWindow(rig.link(), 0x20000, 0x22000), 0);
    ASSERT_EQ(rig.transactions().eraseFlash(rig.link(), 0x20000, 0x2000, 4096), 0);
    std::uint16_t crc = 0;
    ASSERT_EQ(rig.transactions().readFlashCrc(rig.link(), 0x20000, 0x2000, &crc), 0);
    EXPECT_EQ(crc, Quorbel::Checksums::crc16OfErased(0x2000));
    ASSERT_EQ(rig.transactions().writeFlash(rig.link(), 0x20000, data), 0);
    ASSERT_EQ(rig.transactions().readFlashCrc(rig.link(), 0x20000, 0x2000, &crc), 0);
    EXPECT_EQ(crc, Quorbel::Checksums::crc16(data));
    std::uint32_t status = 1;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> text(64);
    ASSERT_EQ(rig.transactions().queryUpgradeResult(rig.link(), status, text, length), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + length), "upgrade complete");
    EXPECT_EQ(rig.device().readFlash(0x20000, 0x2000), data);
}

TEST(ThreadedLink, LateAcknowledgementsRaceTheResentCopies) {
    ThreadedRig rig;
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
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
    const std::size_t before = rig.framesWritten();
    ASSERT_EQ(rig.transactions().writeFlash(rig.link(), 0x8000, data), 0);
    std::uint16_t crc = 0;
    ASSERT_EQ(rig.transactions().readFlashCrc(rig.link(), 0x8000, 0x1000, &crc), 0);
    EXPECT_EQ(crc, Quorbel::Checksums::crc16(data));
    EXPECT_EQ(rig.device().readFlash(0x8000, 0x1000), data);
    EXPECT_GT(rig.framesWritten() - before, 16 * 10 + 10u) << "late acknowledgements cost resends";
    EXPECT_EQ(rig.gipLink().outstandingFrames(), 0);
}
