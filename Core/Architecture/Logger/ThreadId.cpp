/*
 * Numbers threads from one shared atomic counter: a thread's first call takes the next number, and
 * its thread_local copy answers later calls.
 */
#include "Core/Architecture/Logger/ThreadId.h"

#include <atomic>

namespace Dravin::Architecture::Logger {

namespace {
std::atomic<std::int32_t> nextThreadId{1};
}

std::int32_t ThreadId::Current() noexcept {
    thread_local const std::int32_t id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

}  // namespace Dravin::Architecture::Logger
