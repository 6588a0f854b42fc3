#pragma once

#include "Platform/Accessory/D4XDevice.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dravin::Simulator::Controllers {

// How sending to a controller fails.
enum class SendFailure {
    None,
    // "0x8007048F", as for a controller that is gone.
    NotConnected,
    // "0x80070006", as for a stale handle.
    InvalidHandle,
    // A failure that is not about the device being gone.
    Other,
};

// Faults a test or a scenario gives one controller. They apply to the answers the host
// waits for; the controller's own messages go out unchanged.
struct ControllerFaults {
    // Before each answer; past 1000 ms an answer comes after the host's time-out.
    std::chrono::milliseconds AnswerDelay{0};
    // Each answer a second time, this long after the first.
    bool AnswerTwice = false;
    std::chrono::milliseconds RepeatAfter{0};
    bool NeverAnswer = false;
    // "06 01" instead of the answer; the command is not carried out.
    bool Busy = false;
    // Answers cut or padded to this length (59 or 61 to test refusals).
    std::size_t AnswerLength = Platform::Accessory::D4XDevice::MessageLength;
    SendFailure SendFails = SendFailure::None;
    bool VersionReadFails = false;
    // Reads (04, 10) that begin with these bytes are answered declaring one byte more than
    // the plain answer: a chunk past the range asked (05 20 01 F7 02 to 04 20 01 F7 01), or
    // one that declares 56 bytes where an answer carries 55. Empty for none.
    std::vector<std::uint8_t> OverlongAnswerTo{};
};

}  // namespace Dravin::Simulator::Controllers
