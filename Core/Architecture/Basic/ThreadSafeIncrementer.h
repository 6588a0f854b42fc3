#pragma once

#include <cstdint>

namespace Dravin::Architecture::Basic {

// A process-wide id counter.
class ThreadSafeIncrementer {
public:
    // 1 on the first call, then one more on each call, from any thread.
    static std::int32_t GetNextId();
};

}  // namespace Dravin::Architecture::Basic
