#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Dravin::Platform {

// The backend a platform stand-in serves, replaced as a whole: what was posted for one
// backend does not run once another has taken its place.
template <typename Backend>
class CurrentBackend {
public:
    void Set(std::shared_ptr<Backend> backend) {
        std::lock_guard lock(mutex_);
        backend_ = std::move(backend);
        ++generation_;
    }

    std::shared_ptr<Backend> Get() const {
        std::lock_guard lock(mutex_);
        return backend_;
    }

    // Runs `job` on the backend's event thread unless the backend has been replaced by
    // then; nothing without a backend. The owner outlives every job.
    void Post(std::function<void()> job) {
        std::shared_ptr<Backend> backend;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            backend = backend_;
            generation = generation_;
        }
        if (!backend) return;
        backend->Post([this, generation, job = std::move(job)] {
            {
                std::lock_guard lock(mutex_);
                if (generation != generation_) return;
            }
            job();
        });
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Backend> backend_;
    std::uint64_t generation_ = 0;
};

}  // namespace Dravin::Platform
