/*
 * Drives the command queue against a simulated controller, on a clock that moves in ticks of 4 ms.
 * Add puts a message into its device's queue, or sends it at once if it is immediate; each tick
 * then sends the head, removes it once it is done, or repeats it when its time out has passed.
 * ReceiveMessage brings the controller's packets back and marks a sent head as answered. The tests
 * set faults on the controller, advance the clock and compare what arrived, what was logged and
 * which removals were raised. Sending a message and removing it take separate ticks, which most of
 * the tick counts below rest on.
 */
#include "Core/Profile/CommandQueue.h"
#include "Core/Profile/DeviceMessage.h"
#include "Core/Profile/SendFailureLog.h"
#include "QueueRig.h"
#include "fixtures/PaddedMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Dravin::Architecture::Logger::LogEventLevel;
using Dravin::Profile::DeviceMessage;
using Dravin::Profile::MessageStatus;
using Dravin::Simulator::Controllers::ControllerFaults;
using Dravin::Simulator::Controllers::SendFailure;
using Dravin::Testing::CapturedLog;
using Dravin::Testing::Padded;
using Dravin::Testing::QueuedRead;
using Dravin::Testing::QueueRig;
using Dravin::Testing::ReadAt;
using Bytes = std::vector<std::uint8_t>;

TEST(CommandQueuePacing, AnAnsweredMessageTakesTwoTicks) {
    CapturedLog log;
    QueueRig rig;
    std::vector<Bytes> expected;
    for (std::uint8_t i = 0; i < 5; ++i) {
        rig.Add(QueuedRead(i * 40));
        expected.push_back(ReadAt(i * 40));
    }
    // Sends fall on the odd ticks: (tick + 1) / 2 gives 1, 1, 2, 2 and so on up to 5 at ticks 9
    // and 10, the last tick being the one that removes the fifth message.
    for (int tick = 1; tick <= 10; ++tick) {
        rig.Ticks(1);
        // Sent in one tick and answered at once; removed in the next, the next sent after.
        EXPECT_EQ(rig.controller->ReceivedCount(), static_cast<std::size_t>((tick + 1) / 2)) << "after tick " << tick;
    }
    EXPECT_EQ(rig.Queued(), 0u);
    EXPECT_EQ(rig.Sent(), expected);
    // 300 ticks are 1200 ms, past the time out of one second, so a message that was wrongly kept
    // would have been sent again by now.
    rig.Ticks(300);
    EXPECT_EQ(rig.controller->ReceivedCount(), 5u) << "nothing is sent again";
    EXPECT_EQ(log.Messages(LogEventLevel::Verbose, "Sent: ").size(), 5u);
    EXPECT_EQ(log.Messages(LogEventLevel::Verbose, "Dequeue: ").size(), 5u);
    EXPECT_TRUE(log.Messages(LogEventLevel::Warning).empty());
}

TEST(CommandQueuePacing, MessagesWithoutAnswerLeaveEverySecondTick) {
    QueueRig rig;
    // With answers switched off, the messages can leave only because they ask for none.
    rig.controller->SetFaults({.NeverAnswer = true});
    for (std::uint8_t i = 0; i < 3; ++i) rig.Add(DeviceMessage::BuildWithoutAck(15, ReadAt(i)));
    std::vector<std::size_t> counts;
    for (int tick = 1; tick <= 6; ++tick) {
        rig.Ticks(1);
        counts.push_back(rig.controller->ReceivedCount());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(rig.Queued(), 0u);
}

TEST(CommandQueuePacing, QueuesOfTwoControllersAdvanceInTheSameTicks) {
    QueueRig rig;
    auto second = rig.simulator.AddController(Dravin::Simulator::Controllers::FindControllerModel("BirchProAir"));
    rig.simulator.Plug(second);
    auto other = second->Device();
    // Held weakly, as the rig does: the queue holds the device, which holds its handlers.
    other->MessageBReceived.Add([queue = std::weak_ptr(rig.queue)](const auto& from, const auto& message) {
        if (auto alive = queue.lock()) alive->ReceiveMessage(from, message);
    });
    for (std::uint8_t i = 0; i < 3; ++i) {
        rig.Add(QueuedRead(i));
        rig.queue->Add(other, QueuedRead(i));
    }
    // Three messages go out at ticks 1, 3 and 5. If the controllers took turns, the six together
    // would need eleven ticks.
    rig.Ticks(5);
    EXPECT_EQ(rig.controller->ReceivedCount(), 3u);
    EXPECT_EQ(second->ReceivedCount(), 3u);
}

TEST(CommandQueueLog, SendLinesShowTheBytesWithTrailingZerosCut) {
    CapturedLog log;
    QueueRig rig;
    // The cut works on the text and not on the bytes: "03-01-10" loses its last digit and shows as
    // "03-01-1", and sixty zero bytes leave nothing. Zeros before another digit stay, as in the
    // first case.
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {{0x04, 0x01, 0x00, 0x00, 0x37}, "04-01-00-00-37"},
        {{0x09, 0x00, 0x00}, "09"},
        {{0x03, 0x01, 0x10}, "03-01-1"},
        {Bytes(60, 0x00), ""},
    };
    std::vector<std::string> expected;
    for (const auto& [bytes, shown] : cases) {
        auto message = DeviceMessage::BuildWithoutAck(15, bytes);
        expected.push_back("Sent: " + message->ToString() + ", " + shown);
        rig.Add(message);
    }
    // Four messages at two ticks each.
    rig.Ticks(8);
    EXPECT_EQ(log.Messages(LogEventLevel::Verbose, "Sent: "), expected);
}

// The time out is strict and counts from the last send, not the first. The head keeps its place
// until it is answered, so a silent controller blocks the messages behind it for as long as it is
// silent.
TEST(CommandQueueResend, OnlyAfterMoreThanOneSecondAndWithoutLimit) {
    CapturedLog log;
    QueueRig rig;
    rig.controller->SetFaults({.NeverAnswer = true});
    auto first = QueuedRead(0);
    rig.Add(first);
    rig.Add(QueuedRead(1));
    rig.Ticks(1);  // sent at 4 ms
    ASSERT_EQ(rig.controller->ReceivedCount(), 1u);

    rig.Advance(1000ms);  // the tick at 1004 ms finds exactly 1000 ms
    EXPECT_EQ(rig.controller->ReceivedCount(), 1u);
    // This tick, at 1008 ms, finds 1004 ms passed and repeats the message.
    rig.Ticks(1);
    EXPECT_EQ(rig.controller->ReceivedCount(), 2u);
    EXPECT_EQ(first->SentTime(), std::chrono::nanoseconds(1008ms)) << "renewed";

    rig.Advance(1000ms);
    EXPECT_EQ(rig.controller->ReceivedCount(), 2u);
    rig.Ticks(1);
    // The third send was at 2012 ms. The next ten seconds, to 12012 ms, hold nine more, from 3016
    // to 11048 ms, as the one after would fall at 12052 ms.
    rig.Advance(10s);
    EXPECT_EQ(rig.controller->ReceivedCount(), 12u) << "a resend every 1004 ms, no limit";
    EXPECT_EQ(rig.Sent(), std::vector<Bytes>(12, ReadAt(0))) << "the next message never goes";

    const auto resends = log.Messages(LogEventLevel::Warning);
    // Twelve sends are one first send and eleven repeats; only the repeats are warnings.
    ASSERT_EQ(resends.size(), 11u);
    EXPECT_EQ(resends[0], "Resend: " + first->ToString() + ", 04-01-00-00-37");
    EXPECT_EQ(first->ToString(), "[" + std::to_string(first->InnerId) + "] 0x04(ReadProfile)");
}

// Focus gates the ticks and not Add: what is queued waits unsent and unharmed until focus returns,
// while an immediate message does not ask for it.
TEST(CommandQueueFocus, NothingQueuedMovesWithoutFocusButImmediateMessagesGo) {
    QueueRig rig;
    rig.focused = false;
    rig.Add(QueuedRead(0));
    rig.Add(DeviceMessage::ImmediateWithoutAck(15, Bytes{0xF2, 0x00}));
    EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{{0xF2, 0x00}})) << "sent inside Add, on the caller's thread";
    rig.Advance(5s);
    EXPECT_EQ(rig.controller->ReceivedCount(), 1u);
    EXPECT_EQ(rig.Queued(), 1u) << "the immediate message never entered the queue";

    rig.focused = true;
    rig.Ticks(1);
    EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{{0xF2, 0x00}, ReadAt(0)}));
}

TEST(CommandQueueFocus, AnImmediateMessageGoesWhileTheHeadAwaitsItsAnswer) {
    QueueRig rig;
    // Without an answer the head stays Sent, so the second message can arrive only by going past
    // the queue.
    rig.controller->SetFaults({.NeverAnswer = true});
    auto head = QueuedRead(0);
    rig.Add(head);
    rig.Ticks(1);
    ASSERT_EQ(head->MessageStatus(), MessageStatus::Sent);
    rig.Add(DeviceMessage::ImmediateWithoutAck(9, Bytes{0x00, 0x0F, 0x00, 0x00, 0x64, 0x64, 0x00, 0x00, 0x00}));
    ASSERT_EQ(rig.controller->ReceivedCount(), 2u);
    // The type must reach the controller as given; the queued messages here use 15.
    EXPECT_EQ(rig.controller->Received()[1].Type, 9);
}

// The time out keeps running without focus, though nothing is sent. The three seconds away still
// lead to a single repeat, not one for each second missed.
TEST(CommandQueueFocus, TheFirstTickWithFocusResendsHeadsWhoseTimeOutPassed) {
    QueueRig rig;
    rig.controller->SetFaults({.NeverAnswer = true});
    rig.Add(QueuedRead(0));
    rig.Ticks(1);
    rig.focused = false;
    rig.Advance(3s);
    EXPECT_EQ(rig.controller->ReceivedCount(), 1u);
    rig.focused = true;
    rig.Ticks(1);
    EXPECT_EQ(rig.controller->ReceivedCount(), 2u);
}

// A new message is dropped only if the last one in the queue has the same bytes and is still
// Waiting. Looking further up would change the outcome: for b, a, b, dropping the third would
// leave the controller with a as its latest message. A head already Sent does not count, so its
// twin is queued and goes out after it.
TEST(CommandQueueDuplicates, OnlyAWaitingLastMessageWithTheSameBytesSwallowsANewOne) {
    const Bytes a{0x07, 0x01};
    const Bytes b{0x07, 0x02};
    // An Add of bytes with a type, or one tick.
    struct Step {
        Bytes bytes;
        std::uint8_t type = 15;
        bool tick = false;
    };
    // The bytes and type of this step are not used; the flag alone makes it a tick.
    const Step tick{.bytes = {}, .type = 15, .tick = true};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Bytes> sent;
        std::vector<std::string> sameMsgLines;
    };
    const std::vector<std::string> none;
    // In the last case the two messages differ by a trailing zero, which a "Sent: " line would not
    // show; the comparison uses the full bytes.
    const Case cases[] = {
        {"twin of the waiting last", {{a}, {a}}, {a}, {"Same Msg: 07-01"}},
        {"type not compared", {{a, 15}, {a, 9}}, {a}, {"Same Msg: 07-01"}},
        {"back to an earlier state", {{b}, {a}, {b}}, {b, a, b}, none},
        {"twin of a waiting message further up", {{a}, {b}, {a}}, {a, b, a}, none},
        {"twin of the sent head", {{a}, tick, {a}}, {a, a}, none},
        {"twin behind the sent head", {{a}, tick, {b}, {b}}, {a, b}, {"Same Msg: 07-02"}},
        {"the last with a byte more", {{a}, {{0x07, 0x01, 0x00}}}, {a, {0x07, 0x01, 0x00}}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        QueueRig rig;
        // Answers come late enough that a sent head is still Sent at the next Add.
        rig.controller->SetFaults({.AnswerDelay = 100ms});
        for (const auto& step : c.steps) {
            if (step.tick) {
                rig.Ticks(1);
            } else {
                // Each step builds a new message, so a twin is found by its bytes and not by being
                // the same object.
                rig.Add(DeviceMessage::Build(step.type, step.bytes));
            }
        }
        // Long enough for three messages that each wait 100 ms for an answer, and as the answers
        // come well within the second nothing is repeated.
        rig.Advance(5s);
        EXPECT_EQ(rig.Sent(), c.sent);
        EXPECT_EQ(log.Messages(LogEventLevel::Verbose, "Same Msg: "), c.sameMsgLines);
    }
}

// An answer is known by its length and first byte alone, not matched to the message it belongs to.
// Packets of 60 bytes that begin with 0xF4 or 0x0E are reports of another kind and must not retire
// the head.
TEST(CommandQueueAnswers, OnlyA60BytePacketOfAnotherKindAnswersASentHead) {
    struct Case {
        const char* name;
        Bytes packet;
        bool answers;
    };
    const Case cases[] = {
        {"plain acknowledgement", Padded({0x06, 0x00}), true},
        {"link frame", Padded({0xF1, 0x00, 0x00, 0x00, 0x4C}), true},
        {"59 bytes", Padded({0x06, 0x00}, 59), false},
        {"61 bytes", Padded({0x06, 0x00}, 61), false},
        {"key status", Padded({0xF4}), false},
        {"light status", Padded({0x0E}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRig rig;
        rig.controller->SetFaults({.NeverAnswer = true});
        auto head = QueuedRead(0);
        rig.Add(head);
        rig.Add(QueuedRead(1));
        rig.Ticks(1);
        // Handed in directly, with the controller kept silent, so that this packet is the only
        // possible answer.
        rig.queue->ReceiveMessage(rig.device, c.packet);
        EXPECT_EQ(head->MessageStatus(), c.answers ? MessageStatus::Ack : MessageStatus::Sent);
        // An answered head is removed in the first of these ticks and the next message sent in the
        // second. An unanswered one stays, its time out still far off.
        rig.Ticks(2);
        EXPECT_EQ(rig.controller->ReceivedCount(), c.answers ? 2u : 1u);
    }
}

TEST(CommandQueueAnswers, APacketForAWaitingHeadIsNotAnAnswer) {
    QueueRig rig;
    // Lack of focus holds the head in Waiting while it is already in the queue. If the packet
    // counted as its answer, the message would be removed without having been sent.
    rig.focused = false;
    auto head = QueuedRead(0);
    rig.Add(head);
    rig.queue->ReceiveMessage(rig.device, Padded({0x06, 0x00}));
    EXPECT_EQ(head->MessageStatus(), MessageStatus::Waiting);
    rig.focused = true;
    rig.Ticks(1);
    EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{ReadAt(0)})) << "still sent";
}

// Covers both ways of having no head: before the first Add there is no queue for the device at
// all, and after the two ticks there is one, but it is empty.
TEST(CommandQueueAnswers, PacketsWithoutAQueueChangeNothing) {
    QueueRig rig;
    rig.queue->ReceiveMessage(rig.device, Padded({0x06, 0x00}));
    EXPECT_EQ(rig.queue->DeviceQueue(rig.device->InstanceId()), nullptr);
    rig.Add(QueuedRead(0));
    rig.Ticks(2);
    rig.queue->ReceiveMessage(rig.device, Padded({0x06, 0x00}));  // the queue is empty now
    EXPECT_EQ(rig.Queued(), 0u);
}

TEST(CommandQueueAnswers, AnswersOfAWrongLengthFromTheControllerLeaveTheHeadToItsTimeOut) {
    for (const std::size_t length : {59u, 61u}) {
        SCOPED_TRACE(length);
        QueueRig rig;
        rig.controller->SetFaults({.AnswerLength = length});
        rig.Add(QueuedRead(0));
        rig.Add(QueuedRead(1));
        // Sent at 4 ms, the head has waited exactly 1000 ms here, which is not yet more than a
        // second; the next tick repeats it.
        rig.Advance(1004ms);
        EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{ReadAt(0)}));
        rig.Ticks(1);
        EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{ReadAt(0), ReadAt(0)}));
    }
}

// Packets carry no link to their message, so after a repeat the queue runs one answer ahead: the
// extra answer falls to whichever head is Sent when it arrives.
TEST(CommandQueueAnswers, ALateAnswerAfterAResendAnswersTheNextHead) {
    QueueRig rig;
    rig.controller->SetFaults({.AnswerDelay = 1500ms});
    auto first = QueuedRead(0);
    auto second = QueuedRead(1);
    rig.Add(first);
    rig.Add(second);
    rig.Advance(1008ms);  // sent at 4 ms, sent again at 1008 ms
    EXPECT_EQ(rig.controller->ReceivedCount(), 2u);
    rig.Advance(500ms);  // the first answer at 1504 ms, removed at 1508 ms
    EXPECT_EQ(rig.Queued(), 1u);
    rig.Ticks(1);  // the second sent at 1512 ms
    ASSERT_EQ(second->MessageStatus(), MessageStatus::Sent);
    // The second message's own answer is not due before 3012 ms, so an Ack at 2508 ms can come
    // only from the repeat of the first.
    rig.Advance(996ms);  // the answer to the resend at 2508 ms
    EXPECT_EQ(second->MessageStatus(), MessageStatus::Ack) << "any qualifying packet answers the head";
}

TEST(CommandQueueAnswers, ARepeatedAnswerDoesNotRetireTheNextMessageBeforeItIsSent) {
    QueueRig rig;
    rig.controller->SetFaults({.AnswerTwice = true, .RepeatAfter = 6ms});
    auto first = QueuedRead(0);
    auto second = QueuedRead(1);
    rig.Add(first);
    rig.Add(second);
    rig.Ticks(1);  // sent at 4 ms, answered at 4 and 10 ms
    // Set after the first send, so the repeat already under way still comes but the second message
    // gets no answer of its own.
    rig.controller->SetFaults({.NeverAnswer = true});
    rig.Ticks(1);      // removed at 8 ms
    rig.Advance(2ms);  // the repeat at 10 ms finds the second still waiting
    EXPECT_EQ(second->MessageStatus(), MessageStatus::Waiting);
    // Sent and still queued: had the repeat been taken for its answer, the second message would
    // have been removed unsent.
    rig.Ticks(3);
    EXPECT_EQ(second->MessageStatus(), MessageStatus::Sent);
    EXPECT_EQ(rig.Sent(), (std::vector<Bytes>{ReadAt(0), ReadAt(1)}));
    EXPECT_EQ(rig.Queued(), 1u);
}

// Both failures mean that the device is gone, so the messages behind the failed one are discarded
// with it instead of each failing in turn.
TEST(CommandQueueDeviceGone, ASendFailureInATickDropsTheQueueAndRaisesTheEventOnce) {
    for (const auto failure : {SendFailure::NotConnected, SendFailure::InvalidHandle}) {
        SCOPED_TRACE(static_cast<int>(failure));
        CapturedLog log;
        QueueRig rig;
        std::vector<std::uint32_t> removed;
        rig.queue->OnDeviceRemoved.Add([&](std::uint32_t id) { removed.push_back(id); });
        for (std::uint8_t i = 0; i < 3; ++i) rig.Add(QueuedRead(i));
        rig.controller->SetFaults({.SendFails = failure});
        rig.Ticks(1);
        EXPECT_EQ(removed, (std::vector<std::uint32_t>{rig.device->InstanceId()}));
        EXPECT_EQ(rig.queue->DeviceQueue(rig.device->InstanceId()), nullptr) << "the rest discarded";
        // With sending possible again, a count of zero shows that the messages are really gone and
        // not just failing.
        rig.controller->SetFaults({});
        rig.Ticks(10);
        EXPECT_EQ(removed.size(), 1u);
        EXPECT_EQ(rig.controller->ReceivedCount(), 0u);
        EXPECT_TRUE(log.Messages(LogEventLevel::Error).empty()) << "no line of its own";
    }
}

// A controller that comes back gets a new device object and instance id. The queue belongs to the
// old object, so the removal raised must carry the old id.
TEST(CommandQueueDeviceGone, AStaleDeviceObjectIsGoneInATick) {
    QueueRig rig;
    std::vector<std::uint32_t> removed;
    rig.queue->OnDeviceRemoved.Add([&](std::uint32_t id) { removed.push_back(id); });
    const auto stale = rig.device;
    rig.Add(QueuedRead(0));
    rig.simulator.Reenumerate(rig.controller, 1ms);
    // 1 ms is less than a tick, so the queued message is first tried when the new object already
    // exists.
    rig.Advance(1ms);  // back under a new id; the old object's handle is invalid
    ASSERT_NE(rig.controller->Device()->InstanceId(), stale->InstanceId());
    rig.Ticks(1);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{stale->InstanceId()}));
}

// What a proxy still sends after its controller was found gone, through the queue or past
// it, goes nowhere and raises nothing more; the controller back as a new object is heard.
TEST(CommandQueueDeviceGone, ADeviceObjectFoundGoneTakesNoMessagesAgainSoItsRemovalIsRaisedOnce) {
    for (const bool foundByATick : {true, false}) {
        SCOPED_TRACE(foundByATick ? "found by a tick" : "found by an immediate send");
        QueueRig rig;
        std::vector<std::uint32_t> removed;
        rig.queue->OnDeviceRemoved.Add([&](std::uint32_t id) { removed.push_back(id); });
        const auto gone = rig.device;
        rig.controller->SetFaults({.SendFails = SendFailure::NotConnected});
        // The first message is found undeliverable by the tick that follows, the other one inside
        // Add itself; both must leave the same state behind.
        rig.Add(foundByATick ? QueuedRead(0) : DeviceMessage::ImmediateWithoutAck(15, Bytes{0xF2, 0x00}));
        rig.Ticks(1);
        ASSERT_EQ(removed, (std::vector<std::uint32_t>{gone->InstanceId()}));

        rig.Add(QueuedRead(1));
        rig.Add(DeviceMessage::ImmediateWithoutAck(15, Bytes{0xF2, 0x00}));
        EXPECT_EQ(rig.queue->DeviceQueue(gone->InstanceId()), nullptr) << "a queue made anew";
        rig.Ticks(10);
        EXPECT_EQ(removed.size(), 1u);
        // Sending would work again now, so the refusal hangs on the device object and not on a
        // send that fails.
        rig.controller->SetFaults({});
        rig.Add(QueuedRead(2));
        rig.Ticks(10);
        EXPECT_EQ(rig.controller->ReceivedCount(), 0u);

        rig.simulator.Reenumerate(rig.controller, 1ms);
        rig.Advance(1ms);
        // Only the new object is accepted, and its messages raise no second removal.
        rig.queue->Add(rig.controller->Device(), QueuedRead(3));
        rig.Ticks(2);
        EXPECT_EQ(rig.controller->ReceivedCount(), 1u) << "the controller back under a new object";
        EXPECT_EQ(removed.size(), 1u);
    }
}

// A tick walks the queues it took at its start: one dropped meanwhile, whose removal is
// under way, raises nothing when its send then finds the controller gone.
TEST(CommandQueueDeviceGone, AQueueDroppedDuringATickRaisesNothingMoreWhenItsSendFails) {
    QueueRig rig;
    auto second = rig.simulator.AddController(Dravin::Simulator::Controllers::FindControllerModel("BirchProAir"));
    rig.simulator.Plug(second);
    const auto other = second->Device();
    // The test depends on this order: the first queue must fail, and its handler drop the second,
    // before the tick reaches the second.
    ASSERT_GT(other->InstanceId(), rig.device->InstanceId()) << "walked after the first";
    std::vector<std::uint32_t> removed;
    // The handler calls back into the queue while an event is being raised, so raising must allow
    // for being entered again.
    rig.queue->OnDeviceRemoved.Add([&](std::uint32_t id) {
        removed.push_back(id);
        // The second's removal reported while the tick is under way.
        if (id == rig.device->InstanceId()) rig.queue->RaiseDeviceRemoved(other->InstanceId());
    });
    rig.Add(QueuedRead(0));
    rig.queue->Add(other, QueuedRead(0));
    rig.controller->SetFaults({.SendFails = SendFailure::NotConnected});
    second->SetFaults({.SendFails = SendFailure::NotConnected});

    rig.Ticks(1);

    // The second id comes from the call in the handler. Had its failed send raised it too, it
    // would stand here twice.
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{rig.device->InstanceId(), other->InstanceId()}));
    rig.Ticks(10);
    EXPECT_EQ(removed.size(), 2u);
}

// Any other failure leaves the message in the queue and sets it back to Waiting without a sent
// time, so each tick tries it anew. At 250 tries a second, logging each would flood the log; hence
// one line at first, then a summary for each interval.
TEST(CommandQueueDeviceGone, AnOtherSendFailureInATickIsTriedAgainLoggedOnceSummedUpEveryTenSecondsAndItsEndSaid) {
    CapturedLog log;
    QueueRig rig;
    bool removed = false;
    rig.queue->OnDeviceRemoved.Add([&](std::uint32_t) { removed = true; });
    auto head = QueuedRead(0);
    rig.Add(head);
    rig.controller->SetFaults({.SendFails = SendFailure::Other});
    rig.Ticks(2);
    EXPECT_EQ(head->MessageStatus(), MessageStatus::Waiting) << "back to waiting";
    EXPECT_FALSE(head->SentTime());
    auto errors = log.Messages(LogEventLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << "the repeat is not logged";
    EXPECT_NE(errors[0].find("the simulated controller refused the message"), std::string::npos) << errors[0];

    rig.Advance(Dravin::Profile::SendFailureLog::SummaryInterval);
    errors = log.Messages(LogEventLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    const std::string id = std::to_string(rig.device->InstanceId());
    // Ten seconds of 4 ms ticks are 2500 tries; the pattern leaves the last two digits open, so
    // the exact tick of the summary does not matter.
    EXPECT_THAT(errors[1],
                ::testing::MatchesRegex("Sending to device " + id +
                                        " still fails: 25[0-9][0-9] more failures in 10 s were not "
                                        "logged, the last: .*the simulated controller refused the message.*"));

    rig.controller->SetFaults({});
    // The first tick gets the message through, the second removes it.
    rig.Ticks(2);
    EXPECT_EQ(rig.Queued(), 0u);
    EXPECT_FALSE(removed);
    EXPECT_EQ(log.Messages(LogEventLevel::Error).size(), 2u);
    EXPECT_THAT(log.Messages(LogEventLevel::Information),
                ::testing::Contains(::testing::MatchesRegex("Sending to device " + id +
                                                            " works again after 25[0-9][0-9] failed sends")));

    // A later failure is news again.
    rig.Add(QueuedRead(1));
    rig.controller->SetFaults({.SendFails = SendFailure::Other});
    // The success ended the run of failures, so the same failure is logged at once instead of
    // being counted silently.
    rig.Ticks(2);
    EXPECT_EQ(log.Messages(LogEventLevel::Error).size(), 3u);
}

// Unlike a tick, which drops a gone device without an error line, Add logs one for its caller's
// failed send. The line carries the cause, so the two failures differ in text though they lead to
// the same removal.
TEST(CommandQueueDeviceGone, AnImmediateSendToAGoneDeviceInAddIsLoggedAndRaised) {
    struct Case {
        SendFailure failure;
        const char* text;
    };
    const Case cases[] = {
        {SendFailure::NotConnected, "The device is not connected: 0x8007048F: The device is not connected."},
        {SendFailure::InvalidHandle, "The device is not connected: 0x80070006: The handle is invalid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CapturedLog log;
        QueueRig rig;
        std::vector<std::uint32_t> removed;
        rig.queue->OnDeviceRemoved.Add([&](std::uint32_t id) { removed.push_back(id); });
        // Queued first, so that there is a waiting message that the failed immediate send has to
        // discard.
        rig.Add(QueuedRead(0));
        rig.controller->SetFaults({.SendFails = c.failure});
        rig.Add(DeviceMessage::ImmediateWithoutAck(15, Bytes{0xF2, 0x00}));
        EXPECT_EQ(log.Messages(LogEventLevel::Error), (std::vector<std::string>{c.text}));
        EXPECT_EQ(removed, (std::vector<std::uint32_t>{rig.device->InstanceId()}));
        EXPECT_EQ(rig.queue->DeviceQueue(rig.device->InstanceId()), nullptr);
    }
}

TEST(CommandQueueDeviceGone, AnOtherFailureInAddIsLoggedAtError) {
    CapturedLog log;
    QueueRig rig;
    bool removed = false;
    rig.queue->OnDeviceRemoved.Add([&](std::uint32_t) { removed = true; });
    rig.Add(DeviceMessage::ImmediateWithoutAck(15, Bytes{}));  // refused by the component
    // Set after the empty message, which is thus refused for its length while the controller would
    // still accept messages.
    rig.controller->SetFaults({.SendFails = SendFailure::Other});
    rig.Add(DeviceMessage::ImmediateWithoutAck(15, Bytes{0xF2, 0x00}));
    const auto errors = log.Messages(LogEventLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("a message of 0 bytes cannot be sent"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("the simulated controller refused the message"), std::string::npos) << errors[1];
    EXPECT_FALSE(removed);
    // Both messages were immediate, yet the device has a queue: Add sets it up for them too, and a
    // failure that does not mean removal leaves it in place.
    EXPECT_NE(rig.queue->DeviceQueue(rig.device->InstanceId()), nullptr);
}

// The two calls differ in the event: RaiseDeviceRemoved tells the listeners even for an id that
// has no queue, such as 77, whereas RemoveDevice discards the queue and its messages in silence.
TEST(CommandQueueDeviceGone, RaiseDeviceRemovedWithoutAQueueStillRaisesAndRemoveDeviceDoesNot) {
    QueueRig rig;
    std::vector<std::uint32_t> removed;
    rig.queue->OnDeviceRemoved.Add([&](std::uint32_t id) { removed.push_back(id); });
    rig.queue->RaiseDeviceRemoved(77);
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{77}));

    rig.Add(QueuedRead(0));
    rig.queue->RemoveDevice(rig.device->InstanceId());
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_EQ(rig.queue->DeviceQueue(rig.device->InstanceId()), nullptr);
    rig.Ticks(4);
    EXPECT_EQ(rig.controller->ReceivedCount(), 0u) << "its messages went with it";
}
