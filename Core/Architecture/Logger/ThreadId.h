#pragma once

#include <cstdint>

namespace Dravin::Architecture::Logger {

// A small number per thread, handed out from 1 in order of first use and kept for the
// thread's life (the kernel's thread ids are large and reused).
class ThreadId {
public:
    static std::int32_t Current() noexcept;
};

}  // namespace Dravin::Architecture::Logger
