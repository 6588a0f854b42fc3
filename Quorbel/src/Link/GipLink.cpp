/*
 * Cuts 512-byte blocks into numbered frames, sends each through the host's write callback and
 * waits for its acknowledgement, and puts reply frames back together in one buffer. The two
 * directions share no lock: ackMutex_ guards the sent frame's identity and count, replyMutex_ the
 * reassembly state. handleGipData wakes the sender through writeEvent_ and the reply's reader
 * through readEvent_. Callbacks must be registered before a link is opened, and openGipLink clears
 * what an earlier session left in the counters.
 */
#include "Link/GipLink.h"

#include <algorithm>
#include <cstring>

namespace Quorbel::Link {

namespace {
bool isAllZero(std::span<const std::uint8_t> block) {
    return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}
}  // namespace

GipLink::GipLink(Platform::PlatformServices& platform)
    : platform_(platform),
      writeEvent_(platform.createEvent("WriteEvent")),
      readEvent_(platform.createEvent("ReadEvent")) {}

// Null callbacks are accepted here and show up later: opening then fails, closing does nothing,
// and sending returns QB_ERROR_INVALID_PARAMS.
int GipLink::registerOperations(GIP_OPEN_FUNC open, GIP_CLOSE_FUNC close, GIP_WRITE_FUNC write) {
    open_ = open;
    close_ = close;
    write_ = write;
    {
        std::lock_guard lock(ackMutex_);
        outstandingFrames_.store(0);
        awaitingAck_ = false;
    }
    writeEvent_->reset();
    readEvent_->reset();
    return QB_ERROR_SUCCESS;
}

// The record is filled only once the open callback has returned a non-zero handle, so a failed
// call leaves the caller's record as it was.
int GipLink::openGipLink(const char* name, DeviceRecord& record) {
    if (name == nullptr) {
        return QB_ERROR_INVALID_PARAMS;
    }
    if (open_ == nullptr) {
        return QB_ERROR_OPEN_DEVICE;
    }
    std::uintptr_t handle = open_(name);
    if (handle == 0) {
        return QB_ERROR_OPEN_DEVICE;
    }
    record.gipHandle = handle;
    record.deviceName = name;
    {
        std::lock_guard lock(ackMutex_);
        outstandingFrames_.store(0);
        awaitingAck_ = false;
    }
    {
        // A reply cut short in an earlier session must not become this session's first reply.
        std::lock_guard lock(replyMutex_);
        replyFrameCount_ = 0;
        replyOffset_ = 0;
        replyExpectedSeq_ = 1;
    }
    return QB_ERROR_SUCCESS;
}

void GipLink::closeLink(const DeviceRecord& record) const {
    if (close_ != nullptr) {
        close_(record.gipHandle);
    }
}

int GipLink::sendBlocks(const DeviceRecord& record, std::span<const std::uint8_t> data, SendMode mode) {
    if (data.size() % LinkFrame::BlockSize != 0) {
        return QB_ERROR_INVALID_PARAMS;
    }
    for (std::size_t offset = 0; offset < data.size(); offset += LinkFrame::BlockSize) {
        auto block = data.subspan(offset, LinkFrame::BlockSize);
        if (isAllZero(block)) {
            continue;
        }
        for (std::uint8_t sequence = 1; sequence <= LinkFrame::FramesPerBlock; ++sequence) {
            if (int result = sendFrame(record, block, sequence, mode); result != 0) {
                return result;
            }
        }
    }
    return QB_ERROR_SUCCESS;
}

int GipLink::sendFrame(const DeviceRecord& record, std::span<const std::uint8_t> block, std::uint8_t sequence,
                       SendMode mode) {
    // Bytes past the payload keep what the previous frame left there; the receiver ignores them.
    std::size_t length = LinkFrame::payloadLengthOf(sequence);
    LinkFrame::Kind::write(txFrame_, LinkFrame::DataKind);
    LinkFrame::FrameCount::write(txFrame_, LinkFrame::FramesPerBlock);
    LinkFrame::Sequence::write(txFrame_, sequence);
    LinkFrame::PayloadLength::write(txFrame_, static_cast<std::uint8_t>(length));
    // Sequences count from 1. Frame 10 takes 44 bytes from offset 468, which ends exactly at 512.
    std::memcpy(LinkFrame::Payload::in(txFrame_).data(), block.data() + LinkFrame::blockOffsetOf(sequence), length);

    bool earlierUnacknowledged = false;
    {
        // Recorded before the write: an acknowledgement may arrive while write still runs.
        std::lock_guard lock(ackMutex_);
        lastSentFrameCount_ = LinkFrame::FramesPerBlock;
        lastSentSeq_ = sequence;
        awaitingAck_ = true;
        // fetch_add returns the old count, so this is true when an earlier frame was still
        // counted: 0 before gives false, 1 before gives true.
        earlierUnacknowledged = outstandingFrames_.fetch_add(1) + 1 != 1;
    }
    if (earlierUnacknowledged) {
        // Sleeps after the lock is released, so that takeAck can still run on the message thread
        // during the pause.
        platform_.sleep(BusyPause);
    }

    // Each time-out sends the same bytes with the same sequence again. After 30 waits of 1000 ms,
    // about 30 seconds, the frame is given up.
    for (int timeouts = 0;;) {
        int written =
            write_ != nullptr ? write_(record.gipHandle, txFrame_.data(), LinkFrame::Size) : QB_ERROR_INVALID_PARAMS;
        if (written != 0) {
            abandonFrame();
            return written;
        }
        if (writeEvent_->waitFor(AckTimeout)) {
            // Without the reset, this acknowledgement could also satisfy the wait for the next
            // frame.
            writeEvent_->reset();
            return QB_ERROR_SUCCESS;
        }
        platform_.consoleWrite("failed");
        // A missing acknowledgement counts as success here. The frame stays in outstandingFrames_,
        // so the next one sent pauses first.
        if (mode == SendMode::SendOnce) {
            return QB_ERROR_SUCCESS;
        }
        if (++timeouts == MaxConsecutiveAckTimeouts) {
            abandonFrame();
            return AckTimeoutResult;
        }
    }
}

// An acknowledgement may slip in between the last time-out and this lock. takeAck has then already
// lowered the count, and the awaitingAck_ test keeps it from being lowered twice.
void GipLink::abandonFrame() {
    std::lock_guard lock(ackMutex_);
    if (awaitingAck_) {
        awaitingAck_ = false;
        outstandingFrames_.fetch_sub(1);
    }
}

int GipLink::handleGipData(const std::uint8_t* data, std::uint32_t length) {
    if (data == nullptr || length < LinkFrame::Size) {
        return QB_ERROR_INVALID_PARAMS;
    }
    // A longer buffer is read from its end: of 60 bytes the first 4 are skipped.
    std::span<const std::uint8_t, LinkFrame::Size> frame(data + (length - LinkFrame::Size), LinkFrame::Size);
    switch (LinkFrame::Kind::read(frame)) {
    case LinkFrame::AckKind:
        return takeAck(frame);
    case LinkFrame::DataKind:
        return takeReplyFrame(frame);
    default:
        return QB_ERROR_INVALID_PARAMS;
    }
}

int GipLink::takeAck(std::span<const std::uint8_t, LinkFrame::Size> frame) {
    std::lock_guard lock(ackMutex_);
    // Once one acknowledgement is taken, awaitingAck_ is false, so a second one for a resent copy
    // is refused and cannot wake the sender for the next frame.
    if (!awaitingAck_ || LinkFrame::FrameCount::read(frame) != lastSentFrameCount_ ||
        LinkFrame::Sequence::read(frame) != lastSentSeq_) {
        return QB_ERROR_INVALID_PARAMS;
    }
    awaitingAck_ = false;
    outstandingFrames_.fetch_sub(1);
    writeEvent_->set();
    return QB_ERROR_SUCCESS;
}

int GipLink::takeReplyFrame(std::span<const std::uint8_t, LinkFrame::Size> frame) {
    std::uint8_t count = LinkFrame::FrameCount::read(frame);
    std::uint8_t sequence = LinkFrame::Sequence::read(frame);
    std::uint32_t length = LinkFrame::PayloadLength::read(frame);
    if (count == 0 || sequence == 0 || length > LinkFrame::PayloadCapacity) {
        return QB_ERROR_INVALID_PARAMS;
    }

    std::lock_guard lock(replyMutex_);
    // A changed frame count marks a new reply. Since a count of 0 is refused above and a finished
    // reply stores 0, the frame after a finished reply begins a new one.
    bool newReply = count != replyFrameCount_;
    std::uint32_t offset = newReply ? 0 : replyOffset_;
    std::uint8_t expected = newReply ? 1 : replyExpectedSeq_;

    if (sequence == expected) {
        expected = static_cast<std::uint8_t>(expected + 1);
    } else if (sequence + 1 == expected) {
        // The controller repeated the frame just taken: overwrite the earlier copy.
        if (length > offset) {
            // Stepping back further than the bytes stored so far would wrap the unsigned offset.
            return QB_ERROR_INVALID_PARAMS;
        }
        // With two 52-byte frames stored, a repeat of frame 2 goes from offset 104 back to 52 and
        // ends at 104 again, while frame 3 stays the expected one.
        offset -= length;
    } else {
        // An out-of-order frame is dropped without moving a running reply; if it opens a new one,
        // reassembly waits for that reply's frame 1.
        if (newReply) {
            replyFrameCount_ = count;
            replyOffset_ = 0;
            replyExpectedSeq_ = 1;
        }
        return QB_ERROR_SUCCESS;
    }

    replyFrameCount_ = count;
    replyExpectedSeq_ = expected;
    // Keeps the copy inside the buffer: ten full frames would be 520 bytes, so at offset 468 only
    // 44 of 52 are stored.
    std::uint32_t stored = std::min<std::uint32_t>(length, LinkFrame::BlockSize - offset);
    replyOffset_ = offset + stored;
    if (stored == 0) {
        return QB_ERROR_SUCCESS;
    }
    std::memcpy(replyBuffer_.data() + offset, LinkFrame::Payload::in(frame).data(), stored);
    if (sequence == count) {
        readEvent_->set();
        replyFrameCount_ = 0;
    }
    return QB_ERROR_SUCCESS;
}

// The caller gets no sign of a time-out and must judge the reply by its content. The buffer is not
// cleared between replies, so the copy can hold bytes of an earlier one.
void GipLink::waitForReply(ReplyBlock& copy) {
    if (readEvent_->waitFor(ReplyTimeout)) {
        readEvent_->reset();
    } else {
        platform_.consoleWrite("failed");
    }
    std::lock_guard lock(replyMutex_);
    copy = replyBuffer_;
}

}  // namespace Quorbel::Link
