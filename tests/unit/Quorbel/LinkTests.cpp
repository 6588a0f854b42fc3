/*
 * Drives the link layer with a virtual clock and a scripted controller. Outgoing data runs from
 * send() through the harness's write callback to the device of the test, whose acknowledgements
 * come back through HostHarness::feed, often before the write has returned. Incoming replies are
 * fed frame by frame and fetched with reply(). Since waits pass in virtual time and pauses are
 * recorded, the tests can assert durations and console output; the console text "failed" stands
 * for a wait that ran out.
 */
#include "HostHarness.h"
#include "VirtualTime.h"

#include "Link/GipLink.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

using namespace std::chrono_literals;
using Quorbel::Link::SendMode;
using Quorbel::Testing::HostHarness;
using Quorbel::Testing::PlatformRecord;
using Quorbel::Testing::VirtualPlatform;
using Quorbel::Testing::VirtualTime;

namespace {

using Frame = std::array<std::uint8_t, 56>;
using Block = std::array<std::uint8_t, 512>;

Frame ackFrame(std::uint8_t count, std::uint8_t sequence) {
    Frame frame{};
    frame[0] = 0x4C;
    frame[1] = count;
    frame[2] = sequence;
    return frame;
}

// The payload starts at byte 4 of 56, so it may hold at most 52 bytes; std::copy does not check
// this.
Frame dataFrame(std::uint8_t count, std::uint8_t sequence, std::span<const std::uint8_t> payload) {
    Frame frame{};
    frame[0] = 0x4A;
    frame[1] = count;
    frame[2] = sequence;
    frame[3] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

// Frame `sequence` (1 to 10) of a reply block, cut as the controller cuts it.
Frame replyFrame(const Block& block, std::uint8_t sequence) {
    // Nine frames of 52 bytes carry 468, which leaves 44 for the tenth: it covers bytes 468 to
    // 511.
    std::size_t length = sequence < 10 ? 52 : 44;
    return dataFrame(10, sequence, std::span<const std::uint8_t>(block).subspan((sequence - 1u) * 52u, length));
}

Block patternBlock(std::uint8_t seed) {
    Block block;
    for (std::size_t i = 0; i < block.size(); ++i) {
        // The step of 7 is odd, so 256 successive bytes all differ, and a frame stored in another
        // frame's place shows. No block is all zero, which the sender would skip.
        block[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return block;
}

class GipLinkTest : public ::testing::Test {
protected:
    void SetUp() override { host.open(); }

    Quorbel::Link::GipLink& link() { return host.core().link(); }
    int send(std::span<const std::uint8_t> data, SendMode mode = SendMode::ResendUntilAcked) {
        return link().sendBlocks(host.record(), data, mode);
    }
    // A device that acknowledges every frame as soon as it is written.
    static int acknowledgeAll(std::span<const std::uint8_t> frame) {
        // The acknowledgement comes in while the write callback is still running, so the link has
        // to count the frame as outstanding before it writes.
        HostHarness::feed(ackFrame(frame[1], frame[2]));
        return 0;
    }
    Block reply() {
        Block copy{};
        // The buffer is copied even when the wait runs out, so an unchanged console, not the
        // returned block, shows that a reply was signalled.
        link().waitForReply(copy);
        return copy;
    }

    // host comes last: its platform is built on time and record, which must exist before it and
    // outlive it.
    VirtualTime time;
    PlatformRecord record;
    HostHarness host{std::make_unique<VirtualPlatform>(time, record)};
};

}  // namespace

TEST_F(GipLinkTest, CutsABlockIntoTenNumberedFrames) {
    host.setDevice(acknowledgeAll);
    Block block = patternBlock(1);
    ASSERT_EQ(send(block), 0);

    auto writes = host.writes();
    ASSERT_EQ(writes.size(), 10u);
    for (std::uint8_t n = 1; n <= 10; ++n) {
        const Frame& frame = writes[n - 1u];
        std::size_t length = n < 10 ? 52 : 44;
        EXPECT_EQ(frame[0], 0x4A);
        EXPECT_EQ(frame[1], 10);
        EXPECT_EQ(frame[2], n);
        EXPECT_EQ(frame[3], length);
        EXPECT_TRUE(std::equal(frame.begin() + 4, frame.begin() + 4 + static_cast<std::ptrdiff_t>(length),
                               block.begin() + (n - 1) * 52))
            << "frame " << int(n);
    }
    EXPECT_EQ(record.console, "");
    EXPECT_TRUE(record.sleeps.empty());
    EXPECT_EQ(link().outstandingFrames(), 0);
}

TEST_F(GipLinkTest, SkipsAllZeroBlocksAndSendsNothingForNoData) {
    host.setDevice(acknowledgeAll);
    EXPECT_EQ(send({}), 0);
    EXPECT_TRUE(host.writes().empty());

    std::vector<std::uint8_t> data(3 * 512, 0);
    // Byte 612 lies in the second of three blocks, so ten frames go out instead of thirty.
    data[512 + 100] = 1;
    ASSERT_EQ(send(data), 0);
    auto writes = host.writes();
    ASSERT_EQ(writes.size(), 10u);
    EXPECT_EQ(writes[1][4 + 48], 1);  // block byte 100 is frame 2's payload byte 48
}

TEST_F(GipLinkTest, RefusesAcknowledgementsForOtherFramesAndResendsAfterTheWait) {
    struct Case {
        const char* name;
        Frame wrongAck;
    };
    for (const Case& c : {Case{"other sequence", ackFrame(10, 2)}, Case{"other frame count", ackFrame(9, 1)}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> refused;
        int copies = 0;
        host.setDevice([&](std::span<const std::uint8_t> frame) {
            // Just the first copy of frame 1 gets the wrong answer; other frames do not raise
            // copies, because && stops at the sequence test.
            if (frame[2] == 1 && copies++ == 0) {
                refused.push_back(HostHarness::feed(c.wrongAck));
                return 0;
            }
            return acknowledgeAll(frame);
        });
        // Both cases share one clock and one write list, so the results are taken as differences:
        // ten frames and one repeat make 11 writes, and one wait takes 1000 ms.
        auto start = time.now();
        std::size_t writesBefore = host.writes().size();
        record.console.clear();

        ASSERT_EQ(send(patternBlock(2)), 0);
        EXPECT_EQ(refused, std::vector<int>{-8});
        EXPECT_EQ(host.writes().size() - writesBefore, 11u);
        EXPECT_EQ(record.count("failed"), 1);
        EXPECT_GE(time.now() - start, 1000ms);
        EXPECT_LT(time.now() - start, 1100ms);
    }
    EXPECT_EQ(HostHarness::feed(ackFrame(10, 10)), -8) << "nothing is awaiting an acknowledgement";
}

TEST_F(GipLinkTest, AWriteFailureEndsTheTransferWithTheCallbacksResult) {
    // The data makes two blocks of ten frames; the failure at frame 4 stops both, and the frame
    // whose write failed does not stay outstanding.
    host.setDevice([](std::span<const std::uint8_t> frame) { return frame[2] == 4 ? 0x55 : acknowledgeAll(frame); });
    EXPECT_EQ(send(std::vector<std::uint8_t>(1024, 1)), 0x55);
    EXPECT_EQ(host.writes().size(), 4u);
    EXPECT_EQ(link().outstandingFrames(), 0);
    EXPECT_EQ(record.console, "");
}

TEST_F(GipLinkTest, SendOnceLeavesAMissedAcknowledgementCountedUntilTheLinkIsRegisteredAgain) {
    int firstCopiesOfFrame2 = 0;
    host.setDevice([&](std::span<const std::uint8_t> frame) {
        // The counter outlives the first transfer, so frame 2 goes unanswered once and is
        // acknowledged in the later transfers.
        if (frame[2] == 2 && firstCopiesOfFrame2++ == 0) {
            return 0;
        }
        return acknowledgeAll(frame);
    });
    ASSERT_EQ(send(patternBlock(3), SendMode::SendOnce), 0);
    EXPECT_EQ(host.writes().size(), 10u) << "send-once never repeats a frame";
    EXPECT_EQ(record.count("failed"), 1);
    // Frame 2 stays counted after its wait has run out, and each frame sent while an older one is
    // outstanding brings a 100 ms pause: 3 to 10, eight in all.
    EXPECT_EQ(record.sleeps, std::vector<std::chrono::milliseconds>(8, 100ms)) << "frames 3 to 10 pause";
    EXPECT_EQ(link().outstandingFrames(), 1);

    record.sleeps.clear();
    // All ten frames pause now, because the old count of 1 is there from the start.
    ASSERT_EQ(send(patternBlock(4)), 0);
    EXPECT_EQ(record.sleeps.size(), 10u) << "the count stays raised for later transfers";

    // Registering anew, first without callbacks and then with the harness's own in host.open(),
    // takes the count back to 0.
    ASSERT_EQ(QB_registerGipOperations(nullptr, nullptr, nullptr), 0);
    host.open();
    EXPECT_EQ(link().outstandingFrames(), 0);
    record.sleeps.clear();
    ASSERT_EQ(send(patternBlock(5)), 0);
    EXPECT_TRUE(record.sleeps.empty());
}

TEST_F(GipLinkTest, ASilentControllerFailsTheTransferAfterThirtyWaits) {
    host.setDevice([](std::span<const std::uint8_t>) { return 0; });
    // Frame 1 is written thirty times, each with a wait of 1000 ms, before the transfer gives up
    // with 12; frame 2 is never reached.
    EXPECT_EQ(send(patternBlock(6)), 12);
    auto writes = host.writes();
    EXPECT_EQ(writes.size(), 30u);
    EXPECT_TRUE(std::all_of(writes.begin(), writes.end(), [](const Frame& f) { return f[2] == 1; }));
    EXPECT_EQ(record.count("failed"), 30);
    // Dividing two durations gives a whole number, so a fraction of a second beyond 30 is
    // tolerated.
    EXPECT_EQ(time.now() / 1000ms, 30);
    EXPECT_EQ(link().outstandingFrames(), 0);
}

TEST_F(GipLinkTest, ALateAcknowledgementAndTheOneForTheResentCopyCountOnce) {
    // Frame 1's acknowledgement comes 1010 ms late, just when the one for its resent copy
    // (written at 1000 ms) arrives: both reach the library at the same moment.
    std::vector<int> delayedResults;
    int copies = 0;
    host.setDevice([&](std::span<const std::uint8_t> frame) {
        if (frame[2] != 1) {
            return acknowledgeAll(frame);
        }
        auto delay = copies++ == 0 ? 1010ms : 10ms;
        time.post(delay, [&] { delayedResults.push_back(HostHarness::feed(ackFrame(10, 1))); });
        return 0;
    });
    ASSERT_EQ(send(patternBlock(7)), 0);
    // The first of the two takes the frame off the count. The second matches nothing and must not
    // lower the count again, since a later frame would then pass for acknowledged.
    EXPECT_EQ(delayedResults, (std::vector<int>{0, -8}));
    EXPECT_EQ(host.writes().size(), 11u);
    EXPECT_EQ(link().outstandingFrames(), 0);
    EXPECT_TRUE(record.sleeps.empty()) << "no frame counts as acknowledged without its own acknowledgement";
}

TEST_F(GipLinkTest, OpensThroughTheOpenCallbackOnly) {
    Quorbel::Link::DeviceRecord other;
    EXPECT_EQ(link().openGipLink(nullptr, other), -8);
    ASSERT_EQ(QB_registerGipOperations(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(link().openGipLink("F", other), -5);
    // A handle of 0 from the callback means failure and gives the same result as having no
    // callback.
    ASSERT_EQ(QB_registerGipOperations([](const char*) -> std::uintptr_t { return 0; }, nullptr, nullptr), 0);
    EXPECT_EQ(link().openGipLink("F", other), -5);
    link().closeLink(other);  // no close callback: nothing happens

    host.open();
    EXPECT_EQ(host.record().gipHandle, HostHarness::LinkHandle);
    EXPECT_EQ(host.record().deviceName, "F");
    link().closeLink(host.record());
    EXPECT_EQ(host.closeCalls(), 1);
}

TEST_F(GipLinkTest, ACompleteReplySignalsTheWaiterAndIsCopied) {
    Block block = patternBlock(8);
    for (std::uint8_t n = 1; n <= 10; ++n) {
        ASSERT_EQ(HostHarness::feed(replyFrame(block, n)), 0);
    }
    auto before = time.now();
    EXPECT_EQ(reply(), block);
    // The signal given by frame 10 is kept until someone waits, so the wait ends without time
    // passing.
    EXPECT_EQ(time.now(), before);
    EXPECT_EQ(record.console, "");

    // The first wait used up the signal; this one runs out, logs, and still copies the old buffer.
    EXPECT_EQ(reply(), block) << "the buffer keeps the last reply";
    EXPECT_EQ(record.console, "failed");
}

TEST_F(GipLinkTest, ReassemblesRepeatsRestartsAndContinuations) {
    Block first = patternBlock(9);
    Block second = patternBlock(77);

    // A repeated frame overwrites the copy just taken.
    Block expected = first;
    ASSERT_EQ(HostHarness::feed(replyFrame(first, 1)), 0);
    ASSERT_EQ(HostHarness::feed(replyFrame(second, 2)), 0);
    ASSERT_EQ(HostHarness::feed(replyFrame(first, 2)), 0);
    ASSERT_EQ(HostHarness::feed(replyFrame(first, 5)), 0) << "out of order: dropped";
    for (std::uint8_t n = 3; n <= 10; ++n) {
        ASSERT_EQ(HostHarness::feed(replyFrame(first, n)), 0);
    }
    EXPECT_EQ(reply(), expected);

    // A frame count other than the reply's in progress starts over at offset 0.
    for (std::uint8_t n = 1; n <= 4; ++n) {
        ASSERT_EQ(HostHarness::feed(replyFrame(second, n)), 0);
    }
    std::array<std::uint8_t, 52> shortPayload;
    shortPayload.fill(0xAB);
    ASSERT_EQ(HostHarness::feed(dataFrame(2, 1, shortPayload)), 0);
    ASSERT_EQ(HostHarness::feed(dataFrame(2, 2, shortPayload)), 0);
    // The layers are: bytes 0 to 103 from the two short frames, 104 to 207 from frames 3 and 4 of
    // second, and from 208 = 4 * 52 on what the reply before left.
    expected = second;
    std::fill(expected.begin(), expected.begin() + 104, 0xAB);
    std::copy(first.begin() + 208, first.end(), expected.begin() + 208);
    EXPECT_EQ(reply(), expected);

    // A reply cut short makes the next one with the same frame count its continuation: the
    // new reply's frames 1 to 5 are dropped, its frame 6 counts as a repeat.
    for (std::uint8_t n = 1; n <= 6; ++n) {
        ASSERT_EQ(HostHarness::feed(replyFrame(first, n)), 0);
    }
    for (std::uint8_t n = 1; n <= 10; ++n) {
        ASSERT_EQ(HostHarness::feed(replyFrame(second, n)), 0);
    }
    expected = first;
    // Frame 6 starts at 5 * 52 = 260; before that the bytes of the cut-off reply are kept.
    std::copy(second.begin() + 260, second.end(), expected.begin() + 260);
    EXPECT_EQ(reply(), expected);
    EXPECT_EQ(record.console, "");
}

TEST_F(GipLinkTest, OpeningTheLinkDropsAReplyCutShort) {
    Block first = patternBlock(10);
    Block second = patternBlock(20);
    for (std::uint8_t n = 1; n <= 6; ++n) {
        ASSERT_EQ(HostHarness::feed(replyFrame(first, n)), 0);
    }
    // Without the reset made by opening, the result would be a mixture as in the test above.
    host.open();
    for (std::uint8_t n = 1; n <= 10; ++n) {
        ASSERT_EQ(HostHarness::feed(replyFrame(second, n)), 0);
    }
    EXPECT_EQ(reply(), second);
}

TEST_F(GipLinkTest, ReadsTheFrameAtTheEndOfAnyBuffer) {
    Block block = patternBlock(30);
    for (std::size_t prefix : {0u, 8u, 100u}) {
        for (std::uint8_t n = 1; n <= 10; ++n) {
            std::vector<std::uint8_t> buffer(prefix, 0xEE);
            Frame frame = replyFrame(block, n);
            buffer.insert(buffer.end(), frame.begin(), frame.end());
            ASSERT_EQ(QB_handleGipData(buffer.data(), static_cast<std::uint32_t>(buffer.size())), 0);
        }
        EXPECT_EQ(reply(), block) << "prefix " << prefix;
    }
}

TEST_F(GipLinkTest, RefusedFramesChangeNothing) {
    Block block = patternBlock(40);
    std::array<std::uint8_t, 53> tooLong{};
    // dataFrame has room for 52 bytes only, so the length byte is raised to 53 afterwards.
    Frame longFrame = dataFrame(10, 2, std::span<const std::uint8_t>(tooLong).first(52));
    longFrame[3] = 53;
    Frame countZero = replyFrame(block, 2);
    countZero[1] = 0;
    Frame sequenceZero = replyFrame(block, 2);
    sequenceZero[2] = 0;
    Frame otherKind = replyFrame(block, 2);
    otherKind[0] = 'X';

    // A reply is in progress while the bad frames arrive, so a refusal that moved its position or
    // count would spoil the block read at the end.
    ASSERT_EQ(HostHarness::feed(replyFrame(block, 1)), 0);
    for (const Frame& bad : {longFrame, countZero, sequenceZero, otherKind}) {
        EXPECT_EQ(QB_handleGipData(bad.data(), 56), -8);
    }
    Frame good = replyFrame(block, 2);
    EXPECT_EQ(QB_handleGipData(good.data(), 55), -8) << "shorter than a frame";
    EXPECT_EQ(QB_handleGipData(nullptr, 64), -8);
    for (std::uint8_t n = 2; n <= 10; ++n) {
        ASSERT_EQ(HostHarness::feed(replyFrame(block, n)), 0);
    }
    EXPECT_EQ(reply(), block);
}

TEST_F(GipLinkTest, RefusesARepeatLongerThanWhatWasStored) {
    std::vector<std::uint8_t> head(20, 0x11);
    std::vector<std::uint8_t> repeat(30, 0x22);
    std::vector<std::uint8_t> tail(52, 0x33);
    ASSERT_EQ(HostHarness::feed(dataFrame(2, 1, head)), 0);
    // 30 bytes do not fit over the 20 stored. The refusal leaves the position at 20, so the tail
    // lands at 20 to 71.
    EXPECT_EQ(HostHarness::feed(dataFrame(2, 1, repeat)), -8);
    ASSERT_EQ(HostHarness::feed(dataFrame(2, 2, tail)), 0);
    Block copy = reply();
    EXPECT_EQ(std::vector<std::uint8_t>(copy.begin(), copy.begin() + 20), head);
    EXPECT_EQ(std::vector<std::uint8_t>(copy.begin() + 20, copy.begin() + 72), tail);
    EXPECT_EQ(record.console, "");
}

TEST_F(GipLinkTest, CutsAReplyThatRunsPastTheBuffer) {
    // 520 bytes are 8 more than the buffer takes: frame 10 starts at 468, its first 44 bytes are
    // kept, and it is still answered with 0.
    std::vector<std::uint8_t> source(520);
    std::iota(source.begin(), source.end(), std::uint8_t{0});
    for (std::uint8_t n = 1; n <= 10; ++n) {
        ASSERT_EQ(
            HostHarness::feed(dataFrame(10, n, std::span<const std::uint8_t>(source).subspan((n - 1u) * 52u, 52))), 0);
    }
    Block copy = reply();
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), source.begin()));
    EXPECT_EQ(record.console, "");
}
