/*
 * Pins down how the event bus routes a payload. A request goes to the one handler held under its
 * name and key, a notification goes to the matching subscribers in the order they subscribed, and
 * a publish asks chain subscribers from the last one back. Whether a subscriber matches depends on
 * the payload's static type, with Object as the boxed form. Failures are expected inside the
 * returned task, so the tests read them through Get, while a refused registration throws at the
 * call.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Event/EventBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Dravin::Architecture::Async::Task;
using Dravin::Architecture::Async::TaskCompletionSource;
using Dravin::Architecture::Basic::InvalidOperationException;
using Dravin::Architecture::Basic::KeyNotFoundException;
using Dravin::Architecture::Event::EType;
using Dravin::Architecture::Event::EventBus;
using Dravin::Architecture::Event::Object;

namespace {

// Has no ValueTypeTraits of its own, so it stands for ordinary records, which also reach Object
// subscribers.
struct DeviceRecord {
    std::string name;
};

// The counterpart of DeviceRecord: the specialization below marks it as a value type, which keeps
// boxed payloads away from its handlers.
struct ProgressInfo {
    int ret = 0;
    int progress = 0;
    std::string msg;
};

}  // namespace

// A specialization can't be declared inside the unnamed namespace, which is why that one is closed
// above and opened again below. It must also come before the first use of the trait with
// ProgressInfo.
template <>
struct Dravin::Architecture::Event::ValueTypeTraits<ProgressInfo> {
    static constexpr bool IsValueType = true;
};

namespace {

// Get rethrows what the task failed with. A task that succeeded gives a fixed text instead, so a
// comparison with an expected message then fails readably.
template <typename T>
std::string FailureText(const Task<T>& task) {
    try {
        task.Get();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no failure>";
}

// Each test uses its own names: the bus is process-wide.
std::string Unique(const std::string& base) {
    // Incremented before use, so the first name made from "order" could be "order#1". It is shared
    // by all bases, and atomic because handlers may call this too.
    static std::atomic<int> counter{0};
    return base + "#" + std::to_string(++counter);
}

Task<> Done() { return Task<>::CompletedTask(); }

}  // namespace

TEST(EventName, KeyIsAppendedAfterOneSlash) {
    EXPECT_EQ(EventBus::GetEventName(EType::DeviceAdded), "DeviceAdded");
    // An empty key counts as no key and leaves no slash at the end.
    EXPECT_EQ(EventBus::GetEventName(EType::DeviceAdded, ""), "DeviceAdded");
    EXPECT_EQ(EventBus::GetEventName(EType::switchDeveloperMode, "7"), "switchDeveloperMode/7");
    EXPECT_EQ(EventBus::GetEventName("saveProfile", "18"), "saveProfile/18");
    // A slash already in the name is kept and not taken for the separator. The next line shows
    // that blanks are not trimmed either.
    EXPECT_EQ(EventBus::GetEventName("a/b", "7"), "a/b/7");
    EXPECT_EQ(EventBus::GetEventName(" x ", " 1"), " x / 1");
}

TEST(Notification, NamesAreCaseSensitive) {
    int calls = 0;
    EventBus::SubscribeNotification<Object>(EType::DeviceAdded, [&](const Object&) {
        ++calls;
        return Done();
    });
    // "DeviceAdded" is the text of the enum value, so this name differs from the subscribed one in
    // case alone.
    EventBus::NotifyAsync("deviceadded", Object(DeviceRecord{"x"})).Get();
    EXPECT_EQ(calls, 0);
    EventBus::NotifyAsync(EType::DeviceAdded, Object(DeviceRecord{"x"})).Get();
    EXPECT_EQ(calls, 1);
}

TEST(Request, MissingHandlerFailsTheTaskWithoutThrowing) {
    const auto name = Unique("saveProfile");
    // Registered under key 18 only, so neither another key nor a missing key may fall back to it.
    EventBus::Subscribe<Object>(
        name, [](const Object&) { return Done(); }, "18");
    Task<> wrongKey, noKey;
    // The tasks are declared outside the macro because it wraps its statement in a block of its
    // own. The call must not throw; the failure waits in the task.
    ASSERT_NO_THROW(wrongKey = EventBus::SendAsync(name, Object(), "17"));
    ASSERT_NO_THROW(noKey = EventBus::SendAsync(name, Object()));
    EXPECT_EQ(FailureText(wrongKey), "No handler registered for event " + name + "/17");
    EXPECT_EQ(FailureText(noKey), "No handler registered for event " + name);
    // The failure was already read once by FailureText, so this also shows that it can be read
    // again with its type kept.
    EXPECT_THROW(wrongKey.Get(), KeyNotFoundException);
}

TEST(Request, SecondHandlerIsRefusedAndTheFirstStays) {
    const auto name = Unique("identify");
    std::string answered;
    EventBus::Subscribe<Object>(
        name,
        [&](const Object&) {
            answered = "first";
            return Done();
        },
        "18");
    try {
        EventBus::Subscribe<Object>(
            name,
            [&](const Object&) {
                answered = "second";
                return Done();
            },
            "18");
        // FAIL returns from the test without throwing, so the handler below sees only the bus's
        // own exception.
        FAIL() << "a second handler must be refused";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), "Event " + name + "/18 already has a handler");
    }
    // Sending after the refusal shows that the failed registration did not replace or drop the
    // first handler.
    EventBus::SendAsync(name, Object(), "18").Get();
    EXPECT_EQ(answered, "first");

    EventBus::Unsubscribe(name, "18");
    // Removing a handler that is already gone does nothing.
    EXPECT_NO_THROW(EventBus::Unsubscribe(name, "18"));
    EXPECT_EQ(FailureText(EventBus::SendAsync(name, Object(), "18")),
              "No handler registered for event " + name + "/18");
}

TEST(Acceptance, PlainValuesReachOnlyTheirExactType) {
    std::vector<std::string> reached;
    EventBus::SubscribeNotification<std::uint32_t>(EType::DeviceRemoved, [&](const std::uint32_t& id) {
        reached.push_back("uint " + std::to_string(id));
        return Done();
    });
    EventBus::SubscribeNotification<Object>(EType::DeviceRemoved, [&](const Object&) {
        reached.push_back("object");
        return Done();
    });
    // The Object subscriber is passed over: a plain number is not boxed for it, unlike a record or
    // a text.
    EventBus::NotifyAsync(EType::DeviceRemoved, std::uint32_t{42}).Get();
    EXPECT_EQ(reached, std::vector<std::string>{"uint 42"});
    reached.clear();
    EventBus::NotifyAsync(EType::DeviceRemoved, 42).Get();  // an int is not the declared number type
    EXPECT_TRUE(reached.empty());
}

TEST(Acceptance, RecordsAndTextsReachObjectSubscribersBoxed) {
    const auto name = Unique("records");
    std::vector<std::string> reached;
    EventBus::SubscribeNotification<Object>(name, [&](const Object& o) {
        // As gives null when the box holds another type, so one subscriber can sort out both
        // payload kinds.
        if (auto* r = o.As<DeviceRecord>()) reached.push_back("object:" + r->name);
        if (auto* s = o.As<std::string>()) reached.push_back("object:" + *s);
        return Done();
    });
    EventBus::SubscribeNotification<DeviceRecord>(name, [&](const DeviceRecord& r) {
        reached.push_back("record:" + r.name);
        return Done();
    });
    // Sent under its own type, the record matches both subscribers, and they are called in the
    // order they subscribed.
    EventBus::NotifyAsync(name, DeviceRecord{"a"}).Get();
    EXPECT_EQ(reached, (std::vector<std::string>{"object:a", "record:a"}));

    reached.clear();
    EventBus::NotifyAsync(name, Object(DeviceRecord{"b"})).Get();
    EXPECT_EQ(reached, std::vector<std::string>{"object:b"}) << "sent as any object, not as its record type";

    reached.clear();
    EventBus::NotifyAsync(name, std::string("text")).Get();
    EXPECT_EQ(reached, std::vector<std::string>{"object:text"});
}

TEST(Acceptance, AbsentPayloadIsDeliveredLikeAnyOther) {
    const auto name = Unique("absent");
    bool sawNull = false;
    EventBus::Subscribe<Object>(
        name,
        [&](const Object& o) {
            sawNull = o.IsNull();
            return Done();
        },
        "3");
    // A null Object is still a payload: the handler runs and sees it through IsNull.
    EventBus::SendAsync(name, Object(), "3").Get();
    EXPECT_TRUE(sawNull);
}

TEST(Acceptance, APageRequestCannotReachAValueRecordHandler) {
    int progressCalls = 0;
    EventBus::Subscribe<ProgressInfo>(
        "updateProgressChanged",
        [&](const ProgressInfo& p) {
            progressCalls += p.progress;
            return Done();
        },
        "5");
    // The boxed JSON finds the handler by name and key but is not converted to ProgressInfo. A
    // wrong type is an InvalidOperationException, whereas a missing handler is a
    // KeyNotFoundException.
    auto fromPage = EventBus::SendAsync("updateProgressChanged", Object(nlohmann::ordered_json{{"ret", 0}}), "5");
    EXPECT_EQ(FailureText(fromPage), "Handler for updateProgressChanged/5 has incorrect type");
    EXPECT_THROW(fromPage.Get(), InvalidOperationException);
    // The counter adds up percentages, not calls, so this single delivery of 30 makes it 30.
    EventBus::SendAsync("updateProgressChanged", ProgressInfo{0, 30, "write"}, "5").Get();
    EXPECT_EQ(progressCalls, 30);
}

TEST(Acceptance, ResultFormServesBothSendsButNotTheReverse) {
    const auto withResult = Unique("withResult");
    const auto withoutResult = Unique("withoutResult");
    EventBus::Subscribe<std::string>(withResult,
                                     [](const std::string& s) { return Task<int>::FromResult(int(s.size())); });
    EventBus::Subscribe<std::string>(withoutResult, [](const std::string&) { return Done(); });

    EXPECT_EQ((EventBus::SendWithResAsync<std::string, int>(withResult, std::string("four")).Get()), 4);
    // A sender that wants no result can still use a handler that gives one; the int is dropped.
    EXPECT_NO_THROW(EventBus::SendAsync(withResult, std::string("x")).Get());
    EXPECT_EQ(FailureText(EventBus::SendWithResAsync<std::string, int>(withoutResult, std::string("x"))),
              "Handler for " + withoutResult + " has incorrect type");
    // The result type must match exactly: int is not widened to long.
    EXPECT_EQ(FailureText(EventBus::SendWithResAsync<std::string, long>(withResult, std::string("x"))),
              "Handler for " + withResult + " has incorrect type");
}

TEST(Notification, WaitsForAllThenFailsWithTheEarliestFailure) {
    const auto name = Unique("order");
    std::vector<int> called;
    // Two gates let the test choose the order in which the waiting subscribers finish.
    TaskCompletionSource<> second, third;
    EventBus::SubscribeNotification<std::string>(name, [&](const std::string&) {
        called.push_back(1);
        return Done();
    });
    EventBus::SubscribeNotification<std::string>(name, [&](const std::string&) -> Task<> {
        called.push_back(2);
        co_await second.GetTask();
        throw std::runtime_error("second failed");
    });
    EventBus::SubscribeNotification<std::string>(name, [&](const std::string&) -> Task<> {
        called.push_back(3);
        co_await third.GetTask();
        throw std::runtime_error("third failed");
    });
    auto notified = EventBus::NotifyAsync(name, std::string("p"));
    // Both gates are still closed here, so the walk must start each subscriber without waiting for
    // the one before it.
    EXPECT_EQ(called, (std::vector<int>{1, 2, 3}));
    // The third subscriber fails first in time, yet "second failed" is expected below: the
    // earliest failure is the one earliest in subscription order.
    third.SetResult();
    second.SetResult();
    // Asserted without waiting, so the continuations must have run inside the SetResult calls on
    // this thread.
    ASSERT_TRUE(notified.IsCompleted());
    EXPECT_EQ(FailureText(notified), "second failed");
}

TEST(Notification, ASynchronousThrowStopsTheWalk) {
    const auto name = Unique("throws");
    std::vector<int> called;
    EventBus::SubscribeNotification<std::string>(name, [&](const std::string&) {
        called.push_back(1);
        return Done();
    });
    EventBus::SubscribeNotification<std::string>(name, [&](const std::string&) -> Task<> {
        called.push_back(2);
        // Without a co_await this lambda is no coroutine, so the exception leaves the call itself
        // instead of being stored in a task. That is what ends the walk before the third
        // subscriber; a failure after a suspension does not.
        throw std::runtime_error("at once");
    });
    EventBus::SubscribeNotification<std::string>(name, [&](const std::string&) {
        called.push_back(3);
        return Done();
    });
    auto notified = EventBus::NotifyAsync(name, std::string("p"));
    EXPECT_EQ(called, (std::vector<int>{1, 2}));
    // Even a direct throw reaches the sender through the task, not out of NotifyAsync.
    EXPECT_EQ(FailureText(notified), "at once");
}

TEST(Notification, DuplicatesAreCalledEachTimeAndRemovedOneAtATime) {
    const auto name = Unique("twice");
    int calls = 0;
    auto subscriber = [&](const Object&) {
        ++calls;
        return Done();
    };
    auto first = EventBus::SubscribeNotification<Object>(name, subscriber);
    EventBus::SubscribeNotification<Object>(name, subscriber);
    EventBus::NotifyAsync(name, Object()).Get();
    EXPECT_EQ(calls, 2);
    EventBus::UnsubscribeNotification(name, first);
    // The token stands for one registration, so using it again must not remove the second copy:
    // two calls from the first round and one from this make 3.
    EventBus::UnsubscribeNotification(name, first);
    EventBus::NotifyAsync(name, Object()).Get();
    EXPECT_EQ(calls, 3);
}

TEST(Notification, WithoutSubscribersCompletesAtOnce) {
    EXPECT_TRUE(EventBus::NotifyAsync(Unique("nobody"), Object()).IsCompleted());
    const auto name = Unique("other-type");
    EventBus::SubscribeNotification<int>(name, [](const int&) { return Done(); });
    // Having no subscriber of the payload's type counts as having none, and for a notification,
    // unlike a request, that is success.
    auto task = EventBus::NotifyAsync(name, std::string("not an int"));
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.IsFaulted());
}

TEST(Notification, ChangingTheListDuringTheWalkFailsTheWalk) {
    const auto name = Unique("modified");
    EventBus::SubscribeNotification<Object>(name, [&](const Object&) {
        // Subscribing under the name being walked changes the list while the next subscriber still
        // waits for its turn.
        EventBus::SubscribeNotification<Object>(name, [](const Object&) { return Done(); });
        return Done();
    });
    EventBus::SubscribeNotification<Object>(name, [](const Object&) { return Done(); });
    EXPECT_THROW(EventBus::NotifyAsync(name, Object()).Get(), InvalidOperationException);
}

TEST(Publish, VisitsChainSubscribersFromLastToFirstUntilFalse) {
    std::vector<std::string> visited;
    auto chain = [&](std::string id, bool answer) {
        // The id and the answer are copied because they are parameters that end when chain
        // returns; the list of visits outlives the lambda and is held by reference. Returning
        // Task<bool> is what makes it a chain subscriber.
        return [&visited, id, answer](const Object&) {
            visited.push_back(id);
            return Task<bool>::FromResult(answer);
        };
    };
    EventBus::SubscribeNotification<Object>(EType::GipDataReceived, chain("A", true));
    EventBus::SubscribeNotification<Object>(EType::GipDataReceived, chain("B", true));
    EventBus::SubscribeNotification<Object>(EType::GipDataReceived, [&](const Object&) {
        visited.push_back("plain");
        return Done();
    });
    EventBus::SubscribeNotification<Object>(EType::GipDataReceived, chain("C", false));
    // C subscribed last, so it is asked first, and its false keeps B and A from being asked.
    EventBus::PublishAsync(EType::GipDataReceived, Object()).Get();
    EXPECT_EQ(visited, std::vector<std::string>{"C"});

    visited.clear();
    EventBus::NotifyAsync(EType::GipDataReceived, Object()).Get();
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "B", "plain", "C"}))
        << "chain subscribers also take notifications";
}

TEST(Reentrancy, ASubscriberMayPublishAndSubscribeFromItsCallback) {
    const auto outer = Unique("outer");
    const auto inner = Unique("inner");
    std::vector<std::string> seen;
    EventBus::SubscribeNotification<std::string>(inner, [&](const std::string& text) {
        seen.push_back(text);
        return Done();
    });
    EventBus::SubscribeNotification<std::string>(outer, [&](const std::string&) -> Task<> {
        // A nested notification must finish while the outer walk is still in progress, which a
        // lock held across callbacks could prevent.
        co_await EventBus::NotifyAsync(inner, std::string("ResumingTips"));
        // A fresh name leaves the list being walked unchanged, so this walk does not fail.
        EventBus::Subscribe<Object>(Unique("late"), [](const Object&) { return Done(); });
    });
    EventBus::NotifyAsync(outer, std::string()).Get();
    EXPECT_EQ(seen, std::vector<std::string>{"ResumingTips"});
}

TEST(Lifetime, PayloadAndHandlerOutliveTheSenderAndTheRegistration) {
    const auto name = Unique("lifetime");
    TaskCompletionSource<> gate;
    std::string seen;
    EventBus::Subscribe<std::string>(
        name, [&seen, g = gate.GetTask(), suffix = std::string("!")](const std::string& text) -> Task<> {
            co_await g;
            seen = text + suffix;
        });
    Task<> pending;
    {
        // 64 characters are too many for the usual small-string buffer, so the text lies on the
        // heap, and the sender's copy is freed at the end of this block.
        std::string payload(64, 'x');
        pending = EventBus::SendAsync(name, payload);
    }
    // Must come before the gate opens, so that the handler resumes when its registration is
    // already gone.
    EventBus::Unsubscribe(name);
    gate.SetResult();
    pending.Get();
    EXPECT_EQ(seen, std::string(64, 'x') + "!");
}

TEST(Concurrency, RegistrationAndDeliveryFromManyThreads) {
    const auto request = Unique("switchProfile");
    const auto notice = Unique("notice");
    std::atomic<int> notices{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each of the four threads has its own key, so their handlers never refuse one
            // another.
            const auto key = std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                EventBus::Subscribe<Object>(
                    request,
                    [&](const Object&) {
                        ++answered;
                        return Done();
                    },
                    key);
                EventBus::SendAsync(request, Object(), key).Get();
                // Without this the next round's Subscribe would find the key taken and throw out
                // of the thread.
                EventBus::Unsubscribe(request, key);
                auto token = EventBus::SubscribeNotification<int>(notice, [&](const int&) {
                    ++notices;
                    return Done();
                });
                EventBus::UnsubscribeNotification(notice, token);
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 400; ++i) {
                // Walks may meet a concurrent change; they must fail cleanly, never crash.
                EventBus::NotifyAsync(notice, i).Wait();
                // Key 0 belongs to the first thread above, which keeps adding and removing its
                // handler, so this send may find none. Wait leaves such a failure in the task; an
                // exception leaving a thread's function would end the process.
                EventBus::SendAsync(request, Object(), "0").Wait();
            }
        });
    }
    // The threads use the counters and names by reference, so they must end before the test does.
    for (auto& thread : threads) thread.join();
    // Four threads with 200 answered sends each give 800. Sends to key 0 from the other two
    // threads can add to that, so only the lower bound is fixed.
    EXPECT_GE(answered.load(), 800);
}
