#pragma once

#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Models/BaseControllerState.h"

#include <cstdint>
#include <span>

namespace Dravin::Devices {

// Turns one input report of a controller into a controller state. Holds no state but its
// event.
class InputReportParser {
public:
    // (old state, new state), on the reporting thread.
    using KeyStateChangedEvent =
        Architecture::Event::TypedEvent<const Models::BaseControllerState&, const Models::BaseControllerState&>;

    virtual ~InputReportParser() = default;

    // Builds the new state from `report` alone and raises KeyStateChanged with `oldState`
    // and the new state, for every call. The old state is taken by value: the parser's own
    // copy, which a handler replacing the caller's state cannot change, and a caller's
    // temporary moves in without a second copy. Throws std::invalid_argument, raising
    // nothing, when the report is shorter than the layout needs.
    virtual void Update(Models::BaseControllerState oldState, std::span<const std::uint8_t> report) = 0;

    KeyStateChangedEvent KeyStateChanged;
};

}  // namespace Dravin::Devices
