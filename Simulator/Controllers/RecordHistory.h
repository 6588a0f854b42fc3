#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Dravin::Simulator::Controllers {

// The records of one stream, oldest first, and how many there were in all. It keeps every
// record until told to keep only the last few; then it holds them in a ring made at once,
// so a controller that runs for hours holds no more than that. Not synchronised: its owner
// locks.
template <typename Record>
class RecordHistory {
public:
    void Add(Record record) {
        ++total_;
        if (kept_ == 0) {
            records_.push_back(std::move(record));
            return;
        }
        records_[(oldest_ + filled_) % kept_] = std::move(record);
        if (filled_ < kept_) {
            ++filled_;
        } else {
            oldest_ = (oldest_ + 1) % kept_;
        }
    }

    // From now on only the last `count` records (at least one) are kept; the total goes on.
    void KeepLast(std::size_t count) {
        auto last = Last(count);
        filled_ = last.size();
        last.resize(count);
        records_ = std::move(last);
        oldest_ = 0;
        kept_ = count;
    }

    // The last `count` records kept, oldest first.
    std::vector<Record> Last(std::size_t count) const {
        std::vector<Record> last;
        last.reserve(std::min(count, size()));
        ForLast(count, [&last](const Record& record) { last.push_back(record); });
        return last;
    }

    // Calls `visit` with each of the last `count` records kept, oldest first.
    template <typename Visit>
    void ForLast(std::size_t count, Visit&& visit) const {
        const auto held = size();
        for (std::size_t i = held - std::min(count, held); i < held; ++i)
            visit(records_[(oldest_ + i) % records_.size()]);
    }

    std::vector<Record> All() const { return Last(size()); }
    bool Empty() const { return size() == 0; }
    // Every record added, kept or not.
    std::size_t Total() const { return total_; }

private:
    std::size_t size() const { return kept_ == 0 ? records_.size() : filled_; }

    // Every record, or once bounded the ring of `kept_` places, `filled_` of them used from
    // `oldest_` on.
    std::vector<Record> records_;
    std::size_t kept_ = 0;
    std::size_t filled_ = 0;
    std::size_t oldest_ = 0;
    std::size_t total_ = 0;
};

}  // namespace Dravin::Simulator::Controllers
