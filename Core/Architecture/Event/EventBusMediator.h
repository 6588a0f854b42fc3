#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Dravin::Architecture::Event {

// Identifies one notification registration, for UnsubscribeNotification.
using SubscriptionToken = std::uint64_t;

// The process-wide switchboard behind EventBus: a request table (name -> exactly one
// handler) and a notification table (name -> subscribers in subscription order).
//
// Handlers and subscribers run on the caller's thread, synchronously up to their first
// suspension. The table lock is held only while a table is read or changed, never
// while a callback runs, so callbacks may publish, subscribe and unsubscribe.
//
// Acceptance goes by declared type: a callback declared for T takes payloads sent as
// exactly T; one declared for Object also takes every payload that is not a value type
// (boxed). The payload and the callback stay alive until the callback's task ends, so
// coroutine callbacks may keep the payload reference and their captures across waits.
class EventBusMediator {
    template <typename R>
    struct TaskResult;
    template <typename R>
    struct TaskResult<Async::Task<R>> {
        using type = R;
    };

public:
    // Request handler; F(const TRequest&) returns Task<> or Task<TResponse>.
    template <typename TRequest, typename F>
    static void Subscribe(const std::string& eventName, F handler) {
        using Result = typename TaskResult<std::invoke_result_t<F&, const TRequest&>>::type;
        auto entry = std::make_shared<Handler>();
        entry->payloadType = typeid(TRequest);
        entry->resultType = typeid(Result);
        auto typed = std::make_shared<std::function<Async::Task<Result>(const void*)>>(
            [handler = std::move(handler)](const void* payload) mutable {
                return handler(*static_cast<const TRequest*>(payload));
            });
        entry->call = [typed](const void* payload) -> Async::Task<> { return (*typed)(payload); };
        entry->typedCall = typed;
        Instance().AddHandler(eventName, std::move(entry));
    }

    // Notification subscriber; F(const T&) returns Task<> (plain form) or Task<bool>
    // (chain form, for PublishAsync).
    template <typename T, typename F>
    static SubscriptionToken SubscribeNotification(const std::string& eventName, F subscriber) {
        using Result = std::invoke_result_t<F&, const T&>;
        static_assert(std::is_same_v<Result, Async::Task<>> || std::is_same_v<Result, Async::Task<bool>>,
                      "a subscriber returns Task<> or Task<bool>");
        auto entry = std::make_shared<Subscriber>();
        entry->payloadType = typeid(T);
        if constexpr (std::is_same_v<Result, Async::Task<bool>>) {
            auto chain = std::make_shared<std::function<Async::Task<bool>(const void*)>>(
                [subscriber = std::move(subscriber)](const void* payload) mutable {
                    return subscriber(*static_cast<const T*>(payload));
                });
            entry->call = [chain](const void* payload) -> Async::Task<> { return (*chain)(payload); };
            entry->chainCall = std::move(chain);
        } else {
            entry->call = [subscriber = std::move(subscriber)](const void* payload) mutable {
                return subscriber(*static_cast<const T*>(payload));
            };
        }
        return Instance().AddSubscriber(eventName, std::move(entry));
    }

    template <typename TRequest>
    static Async::Task<> SendAsync(const std::string& eventName, const TRequest& request) {
        try {
            return Instance().Send(eventName, MakePayload(request));
        } catch (...) {
            return Async::Task<>::FromException(std::current_exception());
        }
    }

    template <typename TRequest, typename TResponse>
    static Async::Task<TResponse> SendAsync(const std::string& eventName, const TRequest& request) {
        try {
            auto payload = MakePayload(request);
            auto handler = Instance().FindHandler(eventName, payload, typeid(TResponse));
            const auto& typed =
                *std::static_pointer_cast<std::function<Async::Task<TResponse>(const void*)>>(handler->typedCall);
            auto task = typed(payload.Argument(handler->payloadType));
            KeepAliveUntilDone(task, handler, payload);
            return task;
        } catch (...) {
            return Async::Task<TResponse>::FromException(std::current_exception());
        }
    }

    template <typename T>
    static Async::Task<> NotifyAsync(const std::string& eventName, const T& data) {
        try {
            return Instance().Notify(eventName, MakePayload(data));
        } catch (...) {
            return Async::Task<>::FromException(std::current_exception());
        }
    }

    template <typename T>
    static Async::Task<> PublishAsync(const std::string& eventName, const T& data) {
        try {
            return Instance().Publish(eventName, MakePayload(data));
        } catch (...) {
            return Async::Task<>::FromException(std::current_exception());
        }
    }

    static void Unsubscribe(const std::string& eventName);
    static void UnsubscribeNotification(const std::string& eventName, SubscriptionToken token);

private:
    // A sent value, owned by the delivery, with its declared type.
    struct Payload {
        std::type_index type = typeid(void);
        bool acceptedByObject = false;
        std::shared_ptr<const void> value;
        std::shared_ptr<const Object> boxed;  // the value as Object, when acceptedByObject

        bool AcceptedBy(std::type_index declared) const {
            return declared == type || (acceptedByObject && declared == std::type_index(typeid(Object)));
        }
        const void* Argument(std::type_index declared) const {
            return declared == type ? value.get() : static_cast<const void*>(boxed.get());
        }
    };

    struct Handler {
        std::type_index payloadType = typeid(void);
        std::type_index resultType = typeid(void);
        std::function<Async::Task<>(const void*)> call;  // both forms; a result is dropped
        std::shared_ptr<void> typedCall;                 // std::function<Task<Result>(const void*)>
    };

    struct Subscriber {
        std::type_index payloadType = typeid(void);
        SubscriptionToken token = 0;
        std::function<Async::Task<>(const void*)> call;                            // both forms
        std::shared_ptr<std::function<Async::Task<bool>(const void*)>> chainCall;  // chain form only
    };

    struct SubscriberList {
        std::vector<std::shared_ptr<Subscriber>> entries;
        std::uint64_t version = 0;  // bumped by every change, so a walk notices one
    };

    template <typename T>
    static Payload MakePayload(const T& data) {
        Payload payload;
        payload.type = typeid(T);
        auto owned = std::make_shared<const T>(data);
        if constexpr (std::is_same_v<T, Object>) {
            payload.acceptedByObject = true;
            payload.boxed = owned;
        } else if constexpr (!IsValueType<T>) {
            payload.acceptedByObject = true;
            payload.boxed = std::make_shared<const Object>(data);
        }
        payload.value = std::move(owned);
        return payload;
    }

    template <typename TaskType, typename Callee>
    static void KeepAliveUntilDone(const TaskType& task, Callee callee, const Payload& payload) {
        if (task.IsCompleted()) return;
        task.State()->OnCompleted([callee = std::move(callee), value = payload.value, boxed = payload.boxed] {});
    }

    static EventBusMediator& Instance();

    void AddHandler(const std::string& eventName, std::shared_ptr<const Handler> handler);
    std::shared_ptr<const Handler> FindHandler(const std::string& eventName, const Payload& payload,
                                               std::type_index requiredResult) const;
    SubscriptionToken AddSubscriber(const std::string& eventName, std::shared_ptr<Subscriber> subscriber);

    Async::Task<> Send(const std::string& eventName, const Payload& payload);
    Async::Task<> Notify(const std::string& eventName, const Payload& payload);
    Async::Task<> Publish(const std::string& eventName, Payload payload);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const Handler>> handlers_;
    std::unordered_map<std::string, SubscriberList> notifications_;
    SubscriptionToken lastToken_ = 0;
};

}  // namespace Dravin::Architecture::Event
