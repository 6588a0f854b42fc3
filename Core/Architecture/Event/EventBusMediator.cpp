/*
 * Keeps the two tables of the event system and delivers payloads to the callbacks in them. Each
 * delivery looks up its callbacks under the lock, takes shared ownership of them, releases the
 * lock and then calls them with an untyped pointer to the payload. That pointer is cast back to
 * the declared type inside the callback, so the type check has to come before every call. Request
 * lookup throws on a missing or unfit handler, while notifications skip unfit subscribers.
 */
#include "Core/Architecture/Event/EventBusMediator.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <algorithm>

namespace Dravin::Architecture::Event {

using Async::Task;
using Basic::InvalidOperationException;
using Basic::KeyNotFoundException;

EventBusMediator& EventBusMediator::Instance() {
    // Never destroyed: threads may still publish while the process exits.
    static auto* instance = new EventBusMediator();
    return *instance;
}

void EventBusMediator::AddHandler(const std::string& eventName, std::shared_ptr<const Handler> handler) {
    std::lock_guard lock(mutex_);
    // emplace leaves an existing entry untouched, so a second registration fails without
    // disturbing the first.
    if (!handlers_.emplace(eventName, std::move(handler)).second) {
        throw InvalidOperationException("Event " + eventName + " already has a handler");
    }
}

std::shared_ptr<const EventBusMediator::Handler> EventBusMediator::FindHandler(const std::string& eventName,
                                                                               const Payload& payload,
                                                                               std::type_index requiredResult) const {
    std::shared_ptr<const Handler> handler;
    {
        // The copied pointer keeps the handler alive if another thread unsubscribes it before or
        // during the call.
        std::lock_guard lock(mutex_);
        if (auto it = handlers_.find(eventName); it != handlers_.end()) handler = it->second;
    }
    if (!handler) throw KeyNotFoundException("No handler registered for event " + eventName);
    // A request without result is served by either form; one with a result only by a
    // handler of exactly that result type.
    const bool formFits = requiredResult == std::type_index(typeid(void)) || handler->resultType == requiredResult;
    // A handler returning Task<int> serves a plain send, but one returning Task<> fails a request
    // for an int here.
    if (!payload.AcceptedBy(handler->payloadType) || !formFits) {
        throw InvalidOperationException("Handler for " + eventName + " has incorrect type");
    }
    return handler;
}

void EventBusMediator::Unsubscribe(const std::string& eventName) {
    auto& self = Instance();
    // Declared before the lock, so it is destroyed after the unlock. Destroying a callback's
    // captures may run code that calls the bus, which would block on this non-recursive mutex.
    std::shared_ptr<const Handler> removed;  // released outside the lock
    std::lock_guard lock(self.mutex_);
    if (auto it = self.handlers_.find(eventName); it != self.handlers_.end()) {
        removed = std::move(it->second);
        self.handlers_.erase(it);
    }
}

SubscriptionToken EventBusMediator::AddSubscriber(const std::string& eventName,
                                                  std::shared_ptr<Subscriber> subscriber) {
    std::lock_guard lock(mutex_);
    // One counter serves all event names, so tokens start at 1 and do not repeat between lists.
    subscriber->token = ++lastToken_;
    auto& list = notifications_[eventName];
    list.entries.push_back(std::move(subscriber));
    ++list.version;
    return lastToken_;
}

void EventBusMediator::UnsubscribeNotification(const std::string& eventName, SubscriptionToken token) {
    auto& self = Instance();
    std::shared_ptr<Subscriber> removed;  // released outside the lock
    std::lock_guard lock(self.mutex_);
    auto it = self.notifications_.find(eventName);
    if (it == self.notifications_.end()) return;
    auto& entries = it->second.entries;
    auto found = std::find_if(entries.begin(), entries.end(), [token](const auto& s) { return s->token == token; });
    if (found == entries.end()) return;
    removed = std::move(*found);
    entries.erase(found);
    // The list stays in the table even when empty, so its version keeps rising and a running walk
    // cannot mistake a changed list for the old one.
    ++it->second.version;
}

Task<> EventBusMediator::Send(const std::string& eventName, const Payload& payload) {
    auto handler = FindHandler(eventName, payload, typeid(void));
    auto task = handler->call(payload.Argument(handler->payloadType));
    // The callback holds a bare pointer into the payload, which the sender drops on return; a task
    // still running needs both kept.
    KeepAliveUntilDone(task, handler, payload);
    return task;
}

Task<> EventBusMediator::Notify(const std::string& eventName, const Payload& payload) {
    std::vector<Task<>> tasks;
    std::uint64_t version = 0;
    for (std::size_t index = 0;; ++index) {
        std::shared_ptr<Subscriber> subscriber;
        {
            // The lock is taken anew for each subscriber, so that none is called while it is held.
            // With three fresh subscriptions the version is 3; if the first subscriber removes
            // itself it becomes 4, and the walk throws at index 1. A change made by the last
            // subscriber, or by another thread, is noticed too, because the version is compared
            // before the size.
            std::lock_guard lock(mutex_);
            auto it = notifications_.find(eventName);
            if (it == notifications_.end()) break;
            if (index == 0) {
                version = it->second.version;
            } else if (it->second.version != version) {
                // A subscriber changed the list it is being called from.
                throw InvalidOperationException("Collection was modified; enumeration operation may not execute.");
            }
            if (index >= it->second.entries.size()) break;
            subscriber = it->second.entries[index];
        }
        if (!payload.AcceptedBy(subscriber->payloadType)) continue;
        // A subscriber that throws instead of returning a task ends the walk here; the
        // tasks of earlier subscribers go on unwatched.
        auto task = subscriber->call(payload.Argument(subscriber->payloadType));
        KeepAliveUntilDone(task, subscriber, payload);
        tasks.push_back(std::move(task));
    }
    return Task<>::WhenAll(std::move(tasks));
}

// The payload is taken by value because this coroutine can outlive the caller's copy. The name is
// a reference and is read only before the first wait.
Task<> EventBusMediator::Publish(const std::string& eventName, Payload payload) {
    std::vector<std::shared_ptr<Subscriber>> chain;
    {
        std::lock_guard lock(mutex_);
        // Copying the list lets the chain wait without the lock; later changes do not affect this
        // run, and a subscriber removed meanwhile is still called.
        if (auto it = notifications_.find(eventName); it != notifications_.end()) chain = it->second.entries;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto& subscriber = *it;
        if (!subscriber->chainCall || !payload.AcceptedBy(subscriber->payloadType)) continue;
        // With three chain subscribers, if the third returns true and the second false, the first
        // is not called. An exception ends the chain as well and surfaces in the returned task.
        const bool goOn = co_await (*subscriber->chainCall)(payload.Argument(subscriber->payloadType));
        if (!goOn) break;
    }
}

}  // namespace Dravin::Architecture::Event
