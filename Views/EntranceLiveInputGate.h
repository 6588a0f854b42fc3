#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/AppModel/CoreDispatcher.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

namespace Dravin::Views {

// Back-pressure for the live-input calls into the page: at most Limit of them may be
// unanswered by the page. A reporting thread that finds that many waits for room, so a
// page slower than the controllers slows the controllers instead of growing a queue.
// Waiters go on in the order they came, so no controller starves the others. An answer
// hands its place straight to the first waiter and wakes that one alone.
//
// Who waits: a controller's own thread, that is any thread but the UI thread (the thread
// that hands calls to the browser, known by its dispatcher's thread access) and the shared
// pool's threads (known by the pool's executor running there; they serve every timer).
// Those two never wait: their calls go on at once and are counted all the same.
//
// Once the browser is gone (Close: its window closed, a process failed, a call failed)
// every waiter goes on and nobody waits again.
//
// Safe from any thread.
class EntranceLiveInputGate final : public std::enable_shared_from_this<EntranceLiveInputGate> {
public:
    // Small on purpose: behind a slow page a report waits for every call ahead of it, so the
    // window is how stale a report may arrive (24 at 0.5 ms each: 12 ms). Fewer lose reports
    // behind a page that keeps up whenever its answers come late for a moment, as on a busy
    // machine; more only make reports staler behind a slow page. A report that finds no room
    // is missed at the controller either way.
    static constexpr std::size_t Limit = 24;

    // One unanswered call's place; freed when the slot goes.
    class Slot {
    public:
        Slot(Slot&& other) noexcept = default;
        Slot& operator=(Slot&& other) noexcept;
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        friend class EntranceLiveInputGate;
        explicit Slot(std::shared_ptr<EntranceLiveInputGate> gate) : gate_(std::move(gate)) {}
        std::shared_ptr<EntranceLiveInputGate> gate_;
    };

    static std::shared_ptr<EntranceLiveInputGate> Create(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
                                                         std::size_t limit = Limit);
    EntranceLiveInputGate(const EntranceLiveInputGate&) = delete;
    EntranceLiveInputGate& operator=(const EntranceLiveInputGate&) = delete;

    // A place for one more call; waits for room first on a thread that may wait.
    Slot Enter();

    // Frees `slot` once the page has answered `call`. A call fails only when the browser
    // is gone, so a failed call also closes the gate.
    void FreeWhenAnswered(const Architecture::Async::Task<std::string>& call, Slot slot);

    // The browser is gone: releases every waiter, and later calls do not wait.
    void Close();

    bool IsClosed() const;
    std::size_t Unanswered() const;
    // The most calls that were unanswered at once.
    std::size_t PeakUnanswered() const;
    // Threads waiting for room now.
    std::size_t Waiting() const;
    // How often a waiting thread has woken: once for each waiter, when it may go on.
    std::uint64_t WakeUps() const;

private:
    // One waiting thread; shared so that the thread that wakes it may still touch it after
    // the waiter has gone on.
    struct Waiter {
        std::binary_semaphore goOn{0};
    };

    EntranceLiveInputGate(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, std::size_t limit);
    bool mayWait() const;
    void leave();
    void countOneMoreLocked();

    const std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher_;
    const std::size_t limit_;

    mutable std::mutex mutex_;
    std::size_t unanswered_ = 0;
    std::size_t peak_ = 0;
    // In the order they came; while any waits there is no room (a place freed goes to the first).
    std::deque<std::shared_ptr<Waiter>> waiters_;
    bool closed_ = false;
    std::atomic<std::uint64_t> wakeUps_{0};
};

}  // namespace Dravin::Views
