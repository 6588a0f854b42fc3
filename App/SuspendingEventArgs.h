#pragma once

#include "Core/Architecture/Async/Task.h"

#include <memory>

namespace Dravin::App {

struct SuspendingState;

// The suspension being raised. A handler that needs more time takes a deferral and
// completes it when done; the process is stopped once every deferral has completed.
class SuspendingEventArgs {
public:
    class Deferral {
    public:
        // Once only; later calls do nothing.
        void Complete();

    private:
        friend class SuspendingEventArgs;
        explicit Deferral(std::shared_ptr<SuspendingState> state) : state_(std::move(state)) {}
        std::shared_ptr<SuspendingState> state_;
    };

    SuspendingEventArgs();

    Deferral GetDeferral();

    // For the platform: ends the raising; the task completes once every deferral has.
    Architecture::Async::Task<> Raised();

private:
    std::shared_ptr<SuspendingState> state_;
};

}  // namespace Dravin::App
