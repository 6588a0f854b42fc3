#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Dravin::Simulator::BootCode {

// Where a fault strikes.
enum class FaultPoint {
    HostWrite,   // the host's write of a frame: Drop makes the write fail, as a transport would
    HostFrame,   // a frame from the host, as it arrives
    Ack,         // an acknowledgement the controller sends
    Command,     // a decoded command block, before the controller acts on it
    Reply,       // a whole reply
    ReplyFrame,  // one frame of a reply
};

enum class FaultAction {
    Drop,          // lost: a host frame never arrives, a command is ignored, nothing is sent
    Delay,         // sent `delay` later (Ack, Reply, ReplyFrame)
    Corrupt,       // a byte flipped: a host frame's or reply frame's first payload byte, a
                   // reply's header CRC; an acknowledgement names the next sequence number
    ForeignStamp,  // the reply is well formed but carries another stamp
    SetField,      // the reply's field at `offset` (`width` bytes) holds `value`: a status
                   // (offset 20), the reply type (16), the result text's CRC (24, width 2)
};

// One fault: it matches occurrences at its point (optionally only of one command and one
// frame sequence number) and strikes the nth match and the `times - 1` after it (every match
// from the nth on when `times` is 0).
struct FaultRule {
    FaultPoint point = FaultPoint::Reply;
    FaultAction action = FaultAction::Drop;
    std::optional<std::uint8_t> command;
    std::optional<std::uint8_t> sequence;
    int nth = 1;
    int times = 1;
    std::chrono::milliseconds delay{0};
    std::size_t offset = 20;
    std::size_t width = 4;
    std::uint32_t value = 0;
};

// The faults a controller is told to inject, with their match counts.
class FaultPlan {
public:
    void add(FaultRule rule);

    // Counts this occurrence against every rule at `point` that it matches and answers the
    // rules that strike it, in the order they were added. `command` is 0 when not known.
    std::vector<FaultRule> strike(FaultPoint point, std::uint8_t command, std::uint8_t sequence);

private:
    struct Armed {
        FaultRule rule;
        int matches = 0;
    };
    std::vector<Armed> rules_;
};

}  // namespace Dravin::Simulator::BootCode
