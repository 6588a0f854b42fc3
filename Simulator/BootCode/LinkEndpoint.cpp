/*
 * Takes the host's data frames one by one, acknowledges them and copies their payloads into one
 * block buffer, which receive() returns once frame 10 is stored in order. Replies travel the other
 * way through sendBlock(), which cuts a block into frames of the same layout. Both directions ask
 * the fault plan about each frame and acknowledgement, so losses, delays and damage arise here.
 * Nothing is sent directly: outgoing frames are appended to the caller's list with their delay.
 */
#include "Simulator/BootCode/LinkEndpoint.h"

#include <algorithm>

namespace Dravin::Simulator::BootCode {

namespace {
constexpr std::uint8_t AckKind = 0x4C;
constexpr std::uint8_t FramesPerBlock = 10;

std::size_t payloadLengthOf(std::uint8_t sequence) {
    constexpr std::size_t PayloadCapacity = LinkEndpoint::PayloadCapacity;
    // Nine full frames carry 9 * 52 = 468 bytes, which leaves 44 of the 512 for the tenth.
    return sequence < FramesPerBlock ? PayloadCapacity : BootBlock::Size - (FramesPerBlock - 1) * PayloadCapacity;
}
}  // namespace

// The plan is held by reference and must outlive the endpoint.
LinkEndpoint::LinkEndpoint(FaultPlan& faults, Classifier classify) : faults_(faults), classify_(std::move(classify)) {}

std::optional<BootBlock::Block> LinkEndpoint::receive(std::span<const std::uint8_t> bytes, std::vector<Emission>& out) {
    if (bytes.size() != FrameSize || bytes[0] != DataKind) {
        return std::nullopt;
    }
    Frame frame;
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    std::uint8_t count = frame[1];
    std::uint8_t sequence = frame[2];
    if (count != FramesPerBlock || sequence < 1 || sequence > FramesPerBlock || frame[3] != payloadLengthOf(sequence)) {
        return std::nullopt;
    }
    auto payload = std::span<std::uint8_t>(frame).subspan(HeaderSize, payloadLengthOf(sequence));
    if (sequence == 1) {
        // Classified before the faults are struck, so that a rule for this command can already hit
        // frame 1, and from the payload as the host sent it. Frames 2 to 10 reuse the result.
        currentCommand_ = classify_(payload);
    }

    // Struck before the counting and the acknowledgement: a dropped frame leaves no trace in
    // either, while a corrupted one is acknowledged like a good one.
    for (const FaultRule& rule : faults_.strike(FaultPoint::HostFrame, currentCommand_, sequence)) {
        if (rule.action == FaultAction::Drop) {
            return std::nullopt;
        }
        if (rule.action == FaultAction::Corrupt) {
            payload[0] ^= 0xFF;
        }
    }
    ++stats_.framesReceived;
    acknowledge(count, sequence, out);

    // Frame 1 starts a block whatever came before, so the host can begin again in the middle of
    // one.
    if (sequence == 1) {
        inBlock_ = true;
    } else if (sequence == lastStored_) {
        ++stats_.duplicates;
        return std::nullopt;
    } else if (!inBlock_ || sequence != lastStored_ + 1) {
        // If frame 5 follows frame 3, the block is abandoned, and a late frame 4 is refused too
        // because inBlock_ is now false. Only a new frame 1 recovers.
        inBlock_ = false;
        return std::nullopt;
    }
    std::copy(payload.begin(), payload.end(), incoming_.begin() + (sequence - 1) * PayloadCapacity);
    lastStored_ = sequence;
    if (sequence != FramesPerBlock) {
        return std::nullopt;
    }
    // lastStored_ stays at 10, so a repeated last frame counts as a duplicate and does not
    // complete the block twice.
    inBlock_ = false;
    ++stats_.blocksCompleted;
    return incoming_;
}

void LinkEndpoint::acknowledge(std::uint8_t count, std::uint8_t sequence, std::vector<Emission>& out) {
    Emission ack{Frame{}, std::chrono::milliseconds{0}};
    ack.frame[0] = AckKind;
    ack.frame[1] = count;
    ack.frame[2] = sequence;
    for (const FaultRule& rule : faults_.strike(FaultPoint::Ack, currentCommand_, sequence)) {
        switch (rule.action) {
        case FaultAction::Drop:
            return;
        case FaultAction::Delay:
            ack.delay += rule.delay;
            break;
        case FaultAction::Corrupt:
            // The acknowledgement of frame 4 then names frame 5.
            ack.frame[2] = static_cast<std::uint8_t>(sequence + 1);
            break;
        default:
            break;
        }
    }
    ++stats_.acksSent;
    out.push_back(ack);
}

// The command comes from the caller, not from currentCommand_, which follows the frames coming in.
void LinkEndpoint::sendBlock(const BootBlock::Block& block, std::uint8_t command, std::chrono::milliseconds delay,
                             std::vector<Emission>& out) {
    for (std::uint8_t sequence = 1; sequence <= FramesPerBlock; ++sequence) {
        Emission emission{Frame{}, delay};
        std::size_t length = payloadLengthOf(sequence);
        emission.frame[0] = DataKind;
        emission.frame[1] = FramesPerBlock;
        emission.frame[2] = sequence;
        emission.frame[3] = static_cast<std::uint8_t>(length);
        std::copy_n(block.begin() + (sequence - 1) * PayloadCapacity, length, emission.frame.begin() + HeaderSize);
        // A flag, since a break inside the switch leaves only the switch. The frames after a
        // dropped one are still sent.
        bool dropped = false;
        for (const FaultRule& rule : faults_.strike(FaultPoint::ReplyFrame, command, sequence)) {
            switch (rule.action) {
            case FaultAction::Drop:
                dropped = true;
                break;
            case FaultAction::Delay:
                emission.delay += rule.delay;
                break;
            case FaultAction::Corrupt:
                emission.frame[HeaderSize] ^= 0xFF;
                break;
            default:
                break;
            }
        }
        if (!dropped) {
            ++stats_.replyFramesSent;
            out.push_back(emission);
        }
    }
}

void LinkEndpoint::restart() {
    inBlock_ = false;
    // No valid sequence is 0, so a frame repeated from before the restart is not taken for a
    // duplicate. The statistics are kept.
    lastStored_ = 0;
    currentCommand_ = 0;
}

}  // namespace Dravin::Simulator::BootCode
