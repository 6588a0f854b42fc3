/*
 * Gives callers a typed way to reach the mediator's tables by enumerator or text, with a key to
 * narrow an event to one source. A request goes to a single handler, while a notification goes to
 * a list of subscribers, either in parallel (NotifyAsync) or as a chain that can stop
 * (PublishAsync). Sender and receiver must agree on name, key and declared payload type, since all
 * three take part in the match. The class itself holds no state.
 */
#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/EType.h"
#include "Core/Architecture/Event/EventBusMediator.h"

#include <string>

namespace Dravin::Architecture::Event {

// The bus as every caller uses it: builds the event name from a name and an optional
// key (a controller's instance id) and forwards to the mediator. Operations returning a
// task report every failure through it, never by throwing; registration operations
// throw at once.
class EventBus {
public:
    // The name alone when the key is empty, else name + "/" + key; compared exactly.
    static std::string GetEventName(EType eventName, const std::string& deviceId = {});
    static std::string GetEventName(const std::string& eventName, const std::string& deviceId = {});

    // Calls subscribers in subscription order without awaiting one before calling the next.
    // Chain-form subscribers are called too, and their bool is dropped.
    template <typename T>
    static Async::Task<> NotifyAsync(EType eventName, const T& data, const std::string& deviceId = {}) {
        // The name is built inside the lambda so that a failure there also lands in the task.
        // Capturing by reference works because Forward runs the lambda before it returns.
        return Forward([&] { return EventBusMediator::NotifyAsync(GetEventName(eventName, deviceId), data); });
    }
    // Takes no key, so the name must already be complete: "DeviceAdded/7" reaches subscribers of
    // "DeviceAdded" with key "7".
    template <typename T>
    static Async::Task<> NotifyAsync(const std::string& eventName, const T& data) {
        return EventBusMediator::NotifyAsync(eventName, data);
    }

    // Awaits chain-form subscribers one by one, newest first, until one returns false; plain
    // subscribers are passed over without an error.
    template <typename T>
    static Async::Task<> PublishAsync(EType eventName, const T& data, const std::string& deviceId = {}) {
        return Forward([&] { return EventBusMediator::PublishAsync(GetEventName(eventName, deviceId), data); });
    }

    // The task fails with KeyNotFoundException when the name has no handler, and with
    // InvalidOperationException when the handler does not accept TRequest.
    template <typename TRequest>
    static Async::Task<> SendAsync(const std::string& eventName, const TRequest& request,
                                   const std::string& deviceId = {}) {
        return Forward([&] { return EventBusMediator::SendAsync(GetEventName(eventName, deviceId), request); });
    }
    template <typename TRequest>
    static Async::Task<> SendAsync(EType eventName, const TRequest& request, const std::string& deviceId = {}) {
        return Forward([&] { return EventBusMediator::SendAsync(GetEventName(eventName, deviceId), request); });
    }

    // Name stands last so that callers spell out the request and response types and let it be
    // deduced as EType or text. TResponse must be exactly the handler's result type; no conversion
    // is tried.
    template <typename TRequest, typename TResponse, typename Name>
    static Async::Task<TResponse> SendWithResAsync(const Name& eventName, const TRequest& request,
                                                   const std::string& deviceId = {}) {
        // Forward yields a Task<>, which cannot carry a TResponse, so the same catch is written
        // out here.
        try {
            return EventBusMediator::SendAsync<TRequest, TResponse>(GetEventName(eventName, deviceId), request);
        } catch (...) {
            return Async::Task<TResponse>::FromException(std::current_exception());
        }
    }

    // Request handler: F(const TRequest&) -> Task<> or Task<TResponse>.
    template <typename TRequest, typename F>
    static void Subscribe(const std::string& eventName, F handler, const std::string& deviceId = {}) {
        // Throws InvalidOperationException if the name is taken, and the existing handler stays;
        // call Unsubscribe first to replace one.
        EventBusMediator::Subscribe<TRequest>(GetEventName(eventName, deviceId), std::move(handler));
    }
    template <typename TRequest, typename F>
    static void Subscribe(EType eventName, F handler, const std::string& deviceId = {}) {
        EventBusMediator::Subscribe<TRequest>(GetEventName(eventName, deviceId), std::move(handler));
    }

    // Notification subscriber: F(const T&) -> Task<> (plain) or Task<bool> (chain form).
    template <typename T, typename F>
    static SubscriptionToken SubscribeNotification(EType eventName, F subscriber, const std::string& deviceId = {}) {
        return EventBusMediator::SubscribeNotification<T>(GetEventName(eventName, deviceId), std::move(subscriber));
    }
    template <typename T, typename F>
    static SubscriptionToken SubscribeNotification(const std::string& eventName, F subscriber,
                                                   const std::string& deviceId = {}) {
        return EventBusMediator::SubscribeNotification<T>(GetEventName(eventName, deviceId), std::move(subscriber));
    }

    // Removes the request handler only; notification subscribers of the same name are kept in a
    // separate table.
    static void Unsubscribe(const std::string& eventName, const std::string& deviceId = {});
    static void Unsubscribe(EType eventName, const std::string& deviceId = {});

    // The token is looked up only under this name and key, so pass the ones used to subscribe;
    // otherwise nothing is removed.
    static void UnsubscribeNotification(EType eventName, SubscriptionToken token, const std::string& deviceId = {});
    static void UnsubscribeNotification(const std::string& eventName, SubscriptionToken token,
                                        const std::string& deviceId = {});

private:
    // Turns an exception thrown before any task exists into a failed task.
    template <typename F>
    static Async::Task<> Forward(F send) {
        try {
            return send();
        } catch (...) {
            return Async::Task<>::FromException(std::current_exception());
        }
    }
};

}  // namespace Dravin::Architecture::Event
