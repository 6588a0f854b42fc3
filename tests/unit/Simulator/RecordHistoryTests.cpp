/*
 * Checks a history that keeps every record until it is given a bound, and from then on only the
 * newest ones, while its total goes on counting them all. One table drives the bounded and
 * unbounded cases through the same queries, and a last test covers histories with nothing added.
 */
#include "Simulator/Controllers/RecordHistory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <vector>

using Dravin::Simulator::Controllers::RecordHistory;

namespace {

// Both ends are included: From(7, 10) gives 7, 8, 9, 10. `last` must not be below `first`.
std::vector<int> From(int first, int last) {
    std::vector<int> numbers(static_cast<std::size_t>(last - first + 1));
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

}  // namespace

// Records 0..added-1, with the bound set after `before` of them (none: never bounded).
TEST(RecordHistory, KeepsTheLastRecordsInOrderOnceBoundedAndCountsThemAll) {
    struct Case {
        const char* name;
        int added;
        int before;
        std::size_t kept;
        std::vector<int> all;
    };
    const std::vector<Case> cases{
        {"unbounded", 10, -1, 0, From(0, 9)},
        {"bounded, not yet full", 3, 0, 4, From(0, 2)},
        {"bounded, exactly full", 4, 0, 4, From(0, 3)},
        {"bounded, wrapped more than once", 11, 0, 4, From(7, 10)},
        {"bounded late, older ones dropped", 9, 6, 4, From(5, 8)},
        {"bounded late, fewer than the bound", 5, 2, 4, From(1, 4)},
        {"a bound of one", 5, 0, 1, {4}},
    };
    for (const auto& c : cases) {
        RecordHistory<int> history;
        for (int i = 0; i < c.added; ++i) {
            // The bound is set just before record `before` goes in. With 6 and a bound of 4,
            // records 0 to 5 are cut to 2 to 5, and adding 6 to 8 leaves 5 to 8. A `before` of -1
            // matches no record.
            if (i == c.before) history.KeepLast(c.kept);
            history.Add(i);
        }
        EXPECT_EQ(history.All(), c.all) << c.name;
        EXPECT_EQ(history.Total(), static_cast<std::size_t>(c.added)) << c.name;
        // The minimum keeps the iterator inside the list when only one record is left, as with a
        // bound of one.
        EXPECT_EQ(history.Last(2),
                  std::vector<int>(c.all.end() - std::min<std::ptrdiff_t>(2, c.all.size()), c.all.end()))
            << c.name;
        EXPECT_EQ(history.Last(100), c.all) << c.name;
        EXPECT_TRUE(history.Last(0).empty()) << c.name;
    }
}

TEST(RecordHistory, BeginsEmptyBoundedOrNot) {
    RecordHistory<int> unbounded;
    RecordHistory<int> bounded;
    bounded.KeepLast(3);
    for (const auto* history : {&unbounded, &bounded}) {
        EXPECT_TRUE(history->Empty());
        EXPECT_TRUE(history->All().empty());
        EXPECT_EQ(history->Total(), 0u);
    }
}
