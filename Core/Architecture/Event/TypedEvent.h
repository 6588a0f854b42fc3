#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Dravin::Architecture::Event {

using EventToken = std::uint64_t;

// An event in the manner of the platform's typed events: handlers are added and removed
// by token from any thread and called in the order they were added, without the lock
// held, so a handler may add or remove handlers.
template <typename... Args>
class TypedEvent {
public:
    using Handler = std::function<void(Args...)>;

    EventToken Add(Handler handler) {
        std::lock_guard lock(mutex_);
        auto handlers = std::make_shared<List>(*handlers_);
        handlers->push_back({++lastToken_, std::move(handler)});
        handlers_ = std::move(handlers);
        return lastToken_;
    }

    void Remove(EventToken token) {
        std::lock_guard lock(mutex_);
        auto handlers = std::make_shared<List>(*handlers_);
        std::erase_if(*handlers, [token](const Entry& entry) { return entry.token == token; });
        handlers_ = std::move(handlers);
    }

    bool HasHandlers() const {
        std::lock_guard lock(mutex_);
        return !handlers_->empty();
    }

    void Raise(Args... args) const {
        std::shared_ptr<const List> handlers;
        {
            std::lock_guard lock(mutex_);
            handlers = handlers_;
        }
        for (const auto& entry : *handlers) entry.handler(args...);
    }

private:
    struct Entry {
        EventToken token;
        Handler handler;
    };
    using List = std::vector<Entry>;

    mutable std::mutex mutex_;
    std::shared_ptr<const List> handlers_ = std::make_shared<const List>();
    EventToken lastToken_ = 0;
};

}  // namespace Dravin::Architecture::Event
