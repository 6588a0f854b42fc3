#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Platform/AppModel/CoreDispatcher.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Dravin::Views {

// Back-pressure for the live-input calls into the page: at most Limit of them may be
// unanswered by the page. A reporting thread that finds that many waits for room, so a
// page slower than the controllers slows the controllers instead of growing a queue.
// Waiters go on in the order they came, so no controller starves the others.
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
    static constexpr std::size_t Limit = 128;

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

private:
    EntranceLiveInputGate(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, std::size_t limit);
    bool mayWait() const;
    void leave();

    const std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher_;
    const std::size_t limit_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t unanswered_ = 0;
    std::size_t peak_ = 0;
    // Waiters take numbers; the one whose number is served goes on when there is room.
    std::uint64_t nextTicket_ = 0;
    std::uint64_t served_ = 0;
    bool closed_ = false;
};

}  // namespace Dravin::Views
