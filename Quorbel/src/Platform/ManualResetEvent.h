#pragma once

#include "Platform/NamedEvent.h"

#include <condition_variable>
#include <mutex>

namespace Quorbel::Platform {

// A process-local manual-reset event on the steady clock.
class ManualResetEvent final : public NamedEvent {
public:
    void set() override;
    void reset() override;
    bool waitFor(std::chrono::nanoseconds timeout) override;

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    bool isSet_ = false;
};

}  // namespace Quorbel::Platform
