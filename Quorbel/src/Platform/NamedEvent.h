#pragma once

#include <chrono>

namespace Quorbel::Platform {

// A manual-reset event: once set it stays signalled until reset, and every wait sees it.
class NamedEvent {
public:
    virtual ~NamedEvent() = default;

    virtual void set() = 0;
    virtual void reset() = 0;
    // True when the event is or becomes signalled within `timeout`; does not reset it.
    virtual bool waitFor(std::chrono::nanoseconds timeout) = 0;
};

}  // namespace Quorbel::Platform
