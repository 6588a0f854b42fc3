/*
 * Merges change notes into paced writes: callers set a flag under the mutex and wake the one
 * thread, which picks a due dump, clears its flag and writes with the mutex released.
 */
#include "Simulator/Controllers/DumpWriter.h"

#include <utility>

namespace Dravin::Simulator::Controllers {

// The thread is the last member declared, so run() finds the others built.
DumpWriter::DumpWriter(std::size_t count, std::function<void(std::size_t index)> write)
    : write_(std::move(write)), dumps_(count), thread_([this] { run(); }) {}

DumpWriter::~DumpWriter() { Finish(); }

void DumpWriter::Changed(std::size_t index) {
    {
        std::lock_guard lock(mutex_);
        // A dump already marked needs no second wake; its pending write covers this change too.
        if (finishing_ || std::exchange(dumps_.at(index).changed, true)) return;
    }
    wake_.notify_one();
}

void DumpWriter::Finish() {
    {
        std::lock_guard lock(mutex_);
        if (finishing_) return;
        finishing_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DumpWriter::run() {
    std::unique_lock lock(mutex_);
    while (!finishing_) {
        const auto now = Clock::now();
        std::optional<std::size_t> due;
        std::optional<Clock::time_point> next;
        for (std::size_t i = 0; i < dumps_.size() && !due; ++i) {
            const auto& dump = dumps_[i];
            if (!dump.changed) continue;
            const auto at = dump.written ? *dump.written + MinimumInterval : now;
            if (at <= now) {
                due = i;
            } else if (!next || at < *next) {
                next = at;
            }
        }
        if (!due) {
            if (next) {
                wake_.wait_until(lock, *next);
            } else {
                wake_.wait(lock);
            }
            continue;
        }
        // Cleared before the write, so a change that arrives during it marks the dump again and
        // gets another write.
        dumps_[*due].changed = false;
        dumps_[*due].written = now;
        lock.unlock();
        write_(*due);
        lock.lock();
    }
    const auto count = dumps_.size();
    lock.unlock();
    // Covers changes still waiting out their interval, without regard to it.
    for (std::size_t i = 0; i < count; ++i) write_(i);
}

}  // namespace Dravin::Simulator::Controllers
