/*
 * Checks the simulated controller from the bottom up: flash memory by itself, then the frame link,
 * then a sector erase sent as a command. The link tests connect through SimRig, build one window
 * command block, cut it into frames with framesOf and hand these straight to the device. They
 * judge the outcome by the command log and by how far the link counters moved from a baseline.
 * Connecting comes before building, because the handshake sets the session seed that scrambles the
 * block.
 */
#include "SimRig.h"

#include "Checksums/Crc.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace std::chrono_literals;
using Quorbel::Testing::SimRig;
namespace Sim = Dravin::Simulator::BootCode;
using Frame = std::array<std::uint8_t, 56>;

namespace {

constexpr std::uint8_t Window = 0xCB;

// Frame n carries four header bytes, the last of them the payload length, then the block bytes
// from (n - 1) * 52 on. Nine payloads of 52 and one of 44 make 468 + 44 = 512 bytes; the tenth
// frame's last 8 bytes stay zero.
std::vector<Frame> framesOf(const Quorbel::Protocol::BlockLayout::Block& block) {
    std::vector<Frame> frames;
    for (std::uint8_t n = 1; n <= 10; ++n) {
        Frame frame{0x4A, 10, n, static_cast<std::uint8_t>(n < 10 ? 52 : 44)};
        std::copy_n(block.begin() + (n - 1) * 52, frame[3], frame.begin() + 4);
        frames.push_back(frame);
    }
    return frames;
}

// A connected controller and a window command block to hand it frame by frame.
struct ConnectedRig {
    // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor does
    // not allow that. The baseline is read last, so the handshake's own acknowledgements stay out
    // of the differences.
    ConnectedRig() {
        EXPECT_EQ(rig.transactions().connectDevice(rig.link()), 0);
        rig.core().blocks().buildWindowCommand(0x100, 0x200, block);
        baseline = rig.device().linkStats();
    }
    int windowsCarriedOut() {
        auto log = rig.device().commandLog();
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [](const auto& e) { return e.command == Window; }));
    }

    SimRig rig;
    Quorbel::Protocol::BlockLayout::Block block;
    Sim::LinkStats baseline;
};

}  // namespace

TEST(FlashMemory, ProgramsOnlyClearBitsAndEraseSetsThemAgain) {
    Sim::FlashMemory flash(0x2000);
    EXPECT_EQ(flash.read(0x1FFE, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    flash.program(0x10, std::vector<std::uint8_t>{0xF0, 0x3C});
    // Programming can clear bits but not set them, so the result is old AND new: 0xF0 & 0x0F =
    // 0x00 and 0x3C & 0xFF = 0x3C.
    flash.program(0x10, std::vector<std::uint8_t>{0x0F, 0xFF});
    EXPECT_EQ(flash.read(0x10, 2), (std::vector<std::uint8_t>{0x00, 0x3C}));
    flash.erase(0, 0x1000);
    EXPECT_EQ(flash.read(0x10, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(flash.crc(0, 0x1000), Quorbel::Checksums::crc16OfErased(0x1000));

    flash.program(0x1FFF, std::vector<std::uint8_t>{0x00, 0x00});  // the second byte is past the end
    EXPECT_EQ(flash.read(0x1FFF, 1), std::vector<std::uint8_t>{0x00});
    EXPECT_TRUE(flash.contains(0, 0x2000));
    EXPECT_FALSE(flash.contains(0x1FFF, 2));
}

TEST(FlashMemory, InjectsStuckBitsAndAnEraseThatDoesNothing) {
    Sim::FlashMemory flash(0x1000);
    // The first mask holds bits at 0, the second holds bits at 1: an erased 0xFF reads as 0xFE,
    // and a programmed 0x00 reads as 0x80.
    flash.setStuckBits(4, 0x01, 0x80);
    EXPECT_EQ(flash.read(4, 1), std::vector<std::uint8_t>{0xFE});
    flash.program(4, std::vector<std::uint8_t>{0x00});
    EXPECT_EQ(flash.read(4, 1), std::vector<std::uint8_t>{0x80});

    flash.program(8, std::vector<std::uint8_t>{0x00});
    flash.setEraseWorks(false);
    flash.erase(0, 0x1000);
    EXPECT_EQ(flash.read(8, 1), std::vector<std::uint8_t>{0x00});
}

TEST(BootCodeLink, AcknowledgesEveryCopyButCarriesOutABlockOnce) {
    ConnectedRig c;
    auto frames = framesOf(c.block);
    for (const Frame& frame : frames) {
        ASSERT_EQ(c.rig.device().receiveFrame(frame), 0);
    }
    // A repeat of the last frame, as after a lost acknowledgement: 10 + 1 = 11 acknowledgements,
    // yet one window command in the log.
    ASSERT_EQ(c.rig.device().receiveFrame(frames[9]), 0);
    auto stats = c.rig.device().linkStats();
    EXPECT_EQ(stats.acksSent - c.baseline.acksSent, 11);
    EXPECT_EQ(stats.duplicates - c.baseline.duplicates, 1);
    EXPECT_EQ(c.windowsCarriedOut(), 1);
}

TEST(BootCodeLink, AGapDropsThePartialBlock) {
    ConnectedRig c;
    auto frames = framesOf(c.block);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Index 2 is frame number 3. The later frames are still accepted with 0, but they must not
        // complete a block or spoil the full set sent next.
        if (i != 2) {
            ASSERT_EQ(c.rig.device().receiveFrame(frames[i]), 0);
        }
    }
    EXPECT_EQ(c.windowsCarriedOut(), 0);
    for (const Frame& frame : frames) {
        ASSERT_EQ(c.rig.device().receiveFrame(frame), 0);
    }
    EXPECT_EQ(c.windowsCarriedOut(), 1);
}

TEST(BootCodeLink, TakesOnlyFirmwareLinkMessagesAndNothingWhileAway) {
    ConnectedRig c;
    auto frames = framesOf(c.block);
    auto message = [](std::uint8_t code, const Frame& frame) {
        std::vector<std::uint8_t> bytes{code, 0, 0, 0};
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        return bytes;
    };
    EXPECT_EQ(c.rig.device().receiveGipMessage(std::vector<std::uint8_t>{0xF2, 0x01}), 0);
    EXPECT_EQ(c.rig.device().receiveGipMessage(message(0xF2, frames[0])), 0);
    EXPECT_EQ(c.rig.device().linkStats().acksSent, c.baseline.acksSent) << "other traffic is ignored";
    for (const Frame& frame : frames) {
        ASSERT_EQ(c.rig.device().receiveGipMessage(message(0xF0, frame)), 0);
    }
    EXPECT_EQ(c.windowsCarriedOut(), 1);

    c.rig.device().vanish();
    EXPECT_EQ(c.rig.device().receiveFrame(frames[0]), Sim::BootCode::OfflineWriteResult);
    EXPECT_EQ(c.rig.device().receiveGipMessage(message(0xF0, frames[0])), Sim::BootCode::OfflineWriteResult);
    c.rig.device().reappear();
    EXPECT_EQ(c.rig.device().receiveFrame(frames[0]), 0);
    EXPECT_FALSE(c.rig.device().sessionSeed()) << "a controller that went away lost its session";
}

TEST(BootCodeFlash, ErasesTheWholeSectorAroundAnUnalignedAddress) {
    SimRig rig;
    ASSERT_EQ(rig.transactions().connectDevice(rig.link()), 0);
    rig.device().editFlash([](Sim::FlashMemory& f) { f.load(0xF000, std::vector<std::uint8_t>(0x3000, 0)); });
    // The 0x100 bytes at 0x10100 lie in the 4096-byte sector 0x10000 to 0x10FFF, so that whole
    // sector turns 0xFF while the zeros on both sides of it remain.
    ASSERT_EQ(rig.transactions().eraseFlash(rig.link(), 0x10100, 0x100, 4096), 0);
    EXPECT_EQ(rig.device().readFlash(0xFFFF, 1), std::vector<std::uint8_t>{0x00});
    EXPECT_EQ(rig.device().readFlash(0x10000, 0x1000), std::vector<std::uint8_t>(0x1000, 0xFF));
    EXPECT_EQ(rig.device().readFlash(0x11000, 1), std::vector<std::uint8_t>{0x00});
}
