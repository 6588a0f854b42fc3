#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Dravin::Simulator::Controllers {

// Writes a set of dumps, numbered from 0, on a thread of its own, so that a change costs the
// thread that reports it nothing but a note. A changed dump is written at most every
// MinimumInterval while changes arrive; the first change after a quiet spell is written at
// once. Finishing writes every dump once more.
class DumpWriter final {
public:
    static constexpr std::chrono::milliseconds MinimumInterval{100};

    // `write` writes dump `index`, on the writer's thread only, one at a time; it must not throw.
    DumpWriter(std::size_t count, std::function<void(std::size_t index)> write);
    // Finishes.
    ~DumpWriter();

    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;

    // Safe from any thread; ignored once finishing.
    void Changed(std::size_t index);
    // Writes every dump once more, then ends the thread. Later calls do nothing.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    struct Dump {
        bool changed = false;
        // When its last write began; none before the first.
        std::optional<Clock::time_point> written;
    };

    void run();

    const std::function<void(std::size_t)> write_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Dump> dumps_;
    bool finishing_ = false;
    std::thread thread_;
};

}  // namespace Dravin::Simulator::Controllers
