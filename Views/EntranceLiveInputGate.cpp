/*
 * Counts the calls in flight under one mutex and parks threads that find no room, each on a
 * semaphore of its own. Enter either counts the call at once or queues a waiter; leave, run when a
 * Slot ends, passes the freed place to the front waiter, and Close empties the queue. Whoever
 * wakes a waiter counts its place first, under the lock, so no newcomer can take that place in
 * between. FreeWhenAnswered ties a Slot to a task's completion, so that the completion drives
 * leave.
 */
#include "Views/EntranceLiveInputGate.h"

#include "Core/Architecture/Async/ThreadPool.h"

#include <algorithm>
#include <stdexcept>

namespace Dravin::Views {

EntranceLiveInputGate::Slot& EntranceLiveInputGate::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        // The place held so far is given back before the new one is taken over. A moved-from slot
        // has a null gate_ and gives back nothing.
        if (gate_) gate_->leave();
        gate_ = std::move(other.gate_);
    }
    return *this;
}

EntranceLiveInputGate::Slot::~Slot() {
    if (gate_) gate_->leave();
}

std::shared_ptr<EntranceLiveInputGate> EntranceLiveInputGate::Create(
    std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher, std::size_t limit) {
    if (!dispatcher) throw std::invalid_argument("The live-input gate needs the UI thread's dispatcher");
    // With a limit of 0 leave could never hand a place on, because it does so only while the count
    // is below the limit.
    if (limit == 0) throw std::invalid_argument("The live-input gate needs room for at least one call");
    return std::shared_ptr<EntranceLiveInputGate>(new EntranceLiveInputGate(std::move(dispatcher), limit));
}

EntranceLiveInputGate::EntranceLiveInputGate(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
                                             std::size_t limit)
    : dispatcher_(std::move(dispatcher)), limit_(limit) {}

bool EntranceLiveInputGate::mayWait() const {
    // The UI thread frees the room; a pool thread serves every timer of the process.
    return !dispatcher_->HasThreadAccess() && !Architecture::Async::ThreadPool::Executor().running_in_this_thread();
}

EntranceLiveInputGate::Slot EntranceLiveInputGate::Enter() {
    const bool waits = mayWait();
    std::shared_ptr<Waiter> waiter;
    {
        std::lock_guard lock(mutex_);
        // Room alone is not enough: the queue must be empty too, or a newcomer would overtake
        // threads already waiting.
        if (!waits || closed_ || (waiters_.empty() && unanswered_ < limit_)) {
            countOneMoreLocked();
            return Slot(shared_from_this());
        }
        waiter = std::make_shared<Waiter>();
        waiters_.push_back(waiter);
    }
    // Whoever wakes this thread has counted its place already.
    waiter->goOn.acquire();
    wakeUps_.fetch_add(1, std::memory_order_relaxed);
    return Slot(shared_from_this());
}

void EntranceLiveInputGate::countOneMoreLocked() {
    ++unanswered_;
    peak_ = std::max(peak_, unanswered_);
}

void EntranceLiveInputGate::FreeWhenAnswered(const Architecture::Async::Task<std::string>& call, Slot slot) {
    // Held weakly: an unobserved failure of the call must still reach its handler when the
    // last task goes.
    std::weak_ptr<Architecture::Async::Detail::TaskStateBase> state = call.State();
    // A Slot cannot be copied; holding it through a shared pointer keeps the callback copyable.
    auto place = std::make_shared<Slot>(std::move(slot));
    call.State()->OnCompleted([self = shared_from_this(), state, place]() mutable {
        const auto answered = state.lock();
        // Close runs before the place is given back, so leave then finds an empty queue and just
        // lowers the count.
        if (answered && answered->IsFaulted()) self->Close();
        place.reset();
    });
}

void EntranceLiveInputGate::Close() {
    std::deque<std::shared_ptr<Waiter>> released;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        released.swap(waiters_);
        // Each released waiter is counted even past the limit, because its slot will lower the
        // count later: 24 unanswered and 3 waiting become 27.
        for (std::size_t i = 0; i < released.size(); ++i) countOneMoreLocked();
    }
    for (const auto& waiter : released) waiter->goOn.release();
}

void EntranceLiveInputGate::leave() {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(mutex_);
        --unanswered_;
        // Calls of threads that never wait may keep the count above the limit for a while.
        if (waiters_.empty() || unanswered_ >= limit_) return;
        // With a limit of 24 and a count of 26, two ends (25, 24) wake nobody; the third makes 23
        // and hands its place on, back to 24.
        next = std::move(waiters_.front());
        waiters_.pop_front();
        countOneMoreLocked();
    }
    next->goOn.release();
}

bool EntranceLiveInputGate::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t EntranceLiveInputGate::Unanswered() const {
    std::lock_guard lock(mutex_);
    return unanswered_;
}

std::size_t EntranceLiveInputGate::PeakUnanswered() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

std::size_t EntranceLiveInputGate::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

std::uint64_t EntranceLiveInputGate::WakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }

}  // namespace Dravin::Views
