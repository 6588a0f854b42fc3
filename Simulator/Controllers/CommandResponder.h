#pragma once

#include "Simulator/Controllers/ControllerState.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Dravin::Simulator::Controllers {

// What a controller does with one message from the host: its effect on the state, the
// answer the host waits for, and notices it sends of its own accord afterwards.
struct CommandReaction {
    std::optional<std::vector<std::uint8_t>> Answer;
    std::vector<std::vector<std::uint8_t>> Notices;
};

// The profile protocol of the controllers, on their state. Every message is outside
// input: short or odd messages get no answer and change nothing.
class CommandResponder {
public:
    // The most data bytes one read answer carries.
    static constexpr std::size_t MaxReadLength = 55;

    static CommandReaction React(ControllerState& state, std::span<const std::uint8_t> message,
                                 std::uint8_t messageType);
    // The answer to a read (04, 10) declaring one byte more than React's, carrying as many
    // of them as an answer holds; none for any other message.
    static std::optional<std::vector<std::uint8_t>> OverlongReadAnswer(const ControllerState& state,
                                                                       std::span<const std::uint8_t> message,
                                                                       std::uint8_t messageType);

    // `bytes` followed by zeros up to the message length.
    static std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes);
};

}  // namespace Dravin::Simulator::Controllers
