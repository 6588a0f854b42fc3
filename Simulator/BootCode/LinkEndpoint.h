#pragma once

#include "Simulator/BootCode/BootBlock.h"
#include "Simulator/BootCode/FaultPlan.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace Dravin::Simulator::BootCode {

struct LinkStats {
    int framesReceived = 0;  // data frames taken in, copies included
    int duplicates = 0;      // copies of the frame stored last
    int acksSent = 0;
    int replyFramesSent = 0;
    int blocksCompleted = 0;
};

// The controller's side of the link: it acknowledges every data frame it receives, rebuilds
// 512-byte blocks from ten frames (a copy of the frame stored last is acknowledged and
// otherwise ignored; a gap drops the partial block) and cuts replies into ten frames.
class LinkEndpoint {
public:
    static constexpr std::size_t FrameSize = 56;
    static constexpr std::uint8_t DataKind = 0x4A;
    static constexpr std::size_t HeaderSize = 4;
    static constexpr std::size_t PayloadCapacity = 52;
    using Frame = std::array<std::uint8_t, FrameSize>;

    struct Emission {
        Frame frame;
        std::chrono::milliseconds delay;
    };

    // Names the command of a block from its first 52 bytes (0 when it cannot tell), so that
    // faults can pick the frames and acknowledgements of one command.
    using Classifier = std::function<std::uint8_t(std::span<const std::uint8_t> firstPayload)>;

    LinkEndpoint(FaultPlan& faults, Classifier classify);

    // Takes one frame from the host; answers the block this frame completed, if any.
    std::optional<BootBlock::Block> receive(std::span<const std::uint8_t> frame, std::vector<Emission>& out);
    // Queues a reply as ten frames, each `delay` late.
    void sendBlock(const BootBlock::Block& block, std::uint8_t command, std::chrono::milliseconds delay,
                   std::vector<Emission>& out);
    // The controller restarted: a partial block is gone.
    void restart();

    const LinkStats& stats() const { return stats_; }

private:
    void acknowledge(std::uint8_t count, std::uint8_t sequence, std::vector<Emission>& out);

    FaultPlan& faults_;
    Classifier classify_;
    BootBlock::Block incoming_{};
    std::uint8_t lastStored_ = 0;
    bool inBlock_ = false;
    std::uint8_t currentCommand_ = 0;
    LinkStats stats_;
};

}  // namespace Dravin::Simulator::BootCode
