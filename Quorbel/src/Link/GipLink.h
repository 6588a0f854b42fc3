#pragma once

#include "Link/DeviceRecord.h"
#include "Link/LinkFrame.h"
#include "Platform/PlatformServices.h"
#include "quorbel.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace Quorbel::Link {

enum class SendMode {
    ResendUntilAcked,  // a frame goes out again after every acknowledgement time-out
    SendOnce,          // every frame goes out once; the controller may restart at once
};

using ReplyBlock = std::array<std::uint8_t, LinkFrame::BlockSize>;

// The framed, acknowledged link over the host's callbacks. The upgrade's thread sends blocks
// and waits for replies; the host's message thread feeds every frame from the controller
// into handleGipData. One frame is in flight at a time.
class GipLink {
public:
    static constexpr std::chrono::milliseconds AckTimeout{1000};
    static constexpr std::chrono::milliseconds ReplyTimeout{1000};
    static constexpr std::chrono::milliseconds BusyPause{100};
    // A controller that stays connected but never acknowledges must not hang the upgrade.
    static constexpr int MaxConsecutiveAckTimeouts = 30;
    static constexpr int AckTimeoutResult = 12;

    explicit GipLink(Platform::PlatformServices& platform);

    int registerOperations(GIP_OPEN_FUNC open, GIP_CLOSE_FUNC close, GIP_WRITE_FUNC write);
    // -8 for a null name, -5 when there is no open callback or it fails, else 0 with the
    // record holding the new link handle and a copy of the name.
    int openGipLink(const char* name, DeviceRecord& record);
    // Calls the close callback with the record's link handle, when one is registered; its
    // result is ignored.
    void closeLink(const DeviceRecord& record) const;
    // Sends `data` (whole 512-byte blocks; all-zero blocks are skipped) frame by frame; 0, or
    // the first failure of the write callback, or 12 when a frame stays unacknowledged.
    int sendBlocks(const DeviceRecord& record, std::span<const std::uint8_t> data, SendMode mode);
    // Waits up to ReplyTimeout for a complete reply, then copies the reply buffer as it stands.
    void waitForReply(ReplyBlock& copy);
    // A frame from the controller: the last 56 bytes of `data`. 0 when taken (also when
    // dropped as out of order), -8 when refused; a refused frame changes nothing.
    int handleGipData(const std::uint8_t* data, std::uint32_t length);

    std::int32_t outstandingFrames() const { return outstandingFrames_.load(); }

private:
    int sendFrame(const DeviceRecord& record, std::span<const std::uint8_t> block, std::uint8_t sequence,
                  SendMode mode);
    void abandonFrame();
    int takeAck(std::span<const std::uint8_t, LinkFrame::Size> frame);
    int takeReplyFrame(std::span<const std::uint8_t, LinkFrame::Size> frame);

    Platform::PlatformServices& platform_;
    GIP_OPEN_FUNC open_ = nullptr;
    GIP_CLOSE_FUNC close_ = nullptr;
    GIP_WRITE_FUNC write_ = nullptr;
    // Created once: the message thread may be touching them when the host registers again.
    std::unique_ptr<Platform::NamedEvent> writeEvent_;
    std::unique_ptr<Platform::NamedEvent> readEvent_;

    // Reused for every outgoing frame; only the sending thread touches it.
    LinkFrame::Buffer txFrame_{};

    // Matching an acknowledgement and counting it happen together, so that a late
    // acknowledgement and the one for the resent copy cannot both count.
    std::mutex ackMutex_;
    std::atomic<std::int32_t> outstandingFrames_{0};
    std::uint8_t lastSentFrameCount_ = 0;
    std::uint8_t lastSentSeq_ = 0;
    bool awaitingAck_ = false;

    // Reassembly, written by the message thread and copied by the waiting thread.
    std::mutex replyMutex_;
    ReplyBlock replyBuffer_{};
    std::uint32_t replyOffset_ = 0;
    std::uint8_t replyFrameCount_ = 0;
    std::uint8_t replyExpectedSeq_ = 1;
};

}  // namespace Quorbel::Link
