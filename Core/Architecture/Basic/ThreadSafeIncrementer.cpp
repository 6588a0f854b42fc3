/*
 * Numbers callers from one shared atomic; fetch_add returns the old value, hence the + 1.
 */
#include "Core/Architecture/Basic/ThreadSafeIncrementer.h"

#include <atomic>

namespace Dravin::Architecture::Basic {

std::int32_t ThreadSafeIncrementer::GetNextId() {
    static std::atomic<std::int32_t> counter{0};
    return counter.fetch_add(1) + 1;
}

}  // namespace Dravin::Architecture::Basic
