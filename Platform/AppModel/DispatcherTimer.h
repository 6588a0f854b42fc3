#pragma once

#include "Core/Architecture/Async/TimerService.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/AppModel/CoreDispatcher.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace Dravin::Platform::AppModel {

// A repeating timer whose Tick is raised on the UI thread, at normal priority. Time is
// measured by the process-wide timer service, so tests may run it in virtual time.
class DispatcherTimer final : public std::enable_shared_from_this<DispatcherTimer> {
public:
    static std::shared_ptr<DispatcherTimer> Create(std::shared_ptr<CoreDispatcher> dispatcher);
    ~DispatcherTimer();
    DispatcherTimer(const DispatcherTimer&) = delete;
    DispatcherTimer& operator=(const DispatcherTimer&) = delete;

    std::chrono::milliseconds Interval() const;
    // Takes effect at the next Start.
    void Interval(std::chrono::milliseconds interval);

    // Starts, or restarts, the period.
    void Start();
    void Stop();
    bool IsEnabled() const;

    Architecture::Event::TypedEvent<> Tick;

private:
    explicit DispatcherTimer(std::shared_ptr<CoreDispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}

    void arm();  // under mutex_
    void fired(std::uint64_t generation);

    const std::shared_ptr<CoreDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    std::chrono::milliseconds interval_{0};
    bool enabled_ = false;
    std::uint64_t generation_ = 0;
    std::optional<Architecture::Async::ITimerService::TimerId> pending_;
    std::shared_ptr<Architecture::Async::ITimerService> timers_;
};

}  // namespace Dravin::Platform::AppModel
