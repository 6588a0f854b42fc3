#pragma once

#include "Link/DeviceRecord.h"
#include "Link/GipLink.h"
#include "Platform/PlatformServices.h"
#include "Protocol/CommandBlocks.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace Quorbel::Protocol {

// The protocol's transactions over the link, each on the calling thread. A write failure is
// the write callback's own non-zero result, passed on; 12, 87, 111 and 122 reach the caller
// as they are.
class Transactions {
public:
    using Block = BlockLayout::Block;

    static constexpr int Tries = 3;
    static constexpr int WaitsPerTry = 5;
    static constexpr int NoAcceptableReply = 12;
    static constexpr std::chrono::milliseconds ResetPause{500};

    Transactions(Link::GipLink& link, CommandBlocks& blocks, Platform::PlatformServices& platform);

    // 0 with a new session seed; -2 another SDK id; 87 another reply type; 12; a write
    // failure; -7.
    int connectDevice(const Link::DeviceRecord& record);
    // Sends each frame once, then pauses 500 ms; 0 also when a write fails; -7.
    int sendReset(const Link::DeviceRecord& record);
    // 0 with *crcOut set (when given); -9 for a non-zero status; 12; a write failure; -7.
    int readFlashCrc(const Link::DeviceRecord& record, std::uint32_t address, std::uint32_t length,
                     std::uint16_t* crcOut);
    // One batch of erase commands in 64 KiB, 4 KiB or unit steps; 0; -14 after three failed
    // sends; -8 for a zero unit; -7.
    int eraseFlash(const Link::DeviceRecord& record, std::uint32_t address, std::uint32_t length,
                   std::uint32_t unitBytes);
    // The pieces from offset 256 on as one batch, then the first 256 bytes; 0; -10 after three
    // failed tries; -8; -7.
    int writeFlash(const Link::DeviceRecord& record, std::uint32_t address, std::span<const std::uint8_t> data);
    // 0 with the reply block, still scrambled, in `reply`; the controller's non-zero status;
    // 87; 122; 12; a write failure; -7.
    int queryDeviceInfo(const Link::DeviceRecord& record, std::uint16_t firmwareKey, std::unique_ptr<Block>& reply);
    // 0 with the status and the result text (its length 0 when the text is unusable); 87; 122;
    // 12; a write failure; -7.
    int queryUpgradeResult(const Link::DeviceRecord& record, std::uint32_t& status, std::span<std::uint8_t> text,
                           std::uint32_t& textLength);
    // 0; the last write failure after three tries; -7.
    int setFlashWindow(const Link::DeviceRecord& record, std::uint32_t start, std::uint32_t end);

private:
    // What an answering reply means: the transaction's result, or one more counted wait.
    struct Verdict {
        bool final;
        int result;
    };

    int ask(const Link::DeviceRecord& record, const std::function<void(Block&)>& build,
            const std::function<Verdict(const Block&)>& evaluate);
    int sendBatch(const Link::DeviceRecord& record, std::span<const std::uint8_t> batch);

    Link::GipLink& link_;
    CommandBlocks& blocks_;
    Platform::PlatformServices& platform_;
};

}  // namespace Quorbel::Protocol
