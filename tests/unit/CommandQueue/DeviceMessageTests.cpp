/*
 * Pins down DeviceMessage on its own, without a queue or a device. A message begins as Waiting,
 * takes a send time and the Sent status from MarkSent, and may then move to Ack. Times are passed
 * in as plain durations, so the timeout cases need no clock and no waiting. The numbering is
 * shared by all messages built in the process, which is why the tests compare numbers or overwrite
 * them, and never expect a given one.
 */
#include "Core/Profile/DeviceMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Dravin::Profile::DeviceMessage;
using Dravin::Profile::MessageStatus;

TEST(DeviceMessage, FactoriesSetTheFlagsTypeAndNumbering) {
    const std::vector<std::uint8_t> bytes{0x07, 0x02};
    struct Case {
        const char* name;
        std::shared_ptr<DeviceMessage> message;
        bool immediate;
        bool needAck;
        std::uint8_t type;
        bool numbered;
    };
    const Case cases[] = {
        {"Build", DeviceMessage::Build(15, bytes), false, true, 15, true},
        {"BuildWithoutAck", DeviceMessage::BuildWithoutAck(15, bytes), false, false, 15, true},
        {"Raw", DeviceMessage::Raw(bytes), false, true, 0, true},
        {"Immediate", DeviceMessage::Immediate(9, bytes), true, true, 9, false},
        {"ImmediateWithoutAck", DeviceMessage::ImmediateWithoutAck(15, bytes), true, false, 15, false},
    };
    // Starting at 0 means that the first numbered message must be above 0, the number that the
    // immediate ones carry.
    std::int32_t last = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message->IsImmediate, c.immediate);
        EXPECT_EQ(c.message->NeedAck, c.needAck);
        EXPECT_EQ(c.message->MessageID, c.type);
        EXPECT_EQ(c.message->Data, bytes);
        EXPECT_EQ(c.message->MessageStatus(), MessageStatus::Waiting);
        EXPECT_FALSE(c.message->SentTime());
        if (c.numbered) {
            EXPECT_GT(c.message->InnerId, last) << "numbers rise in the order made";
            last = c.message->InnerId;
        } else {
            EXPECT_EQ(c.message->InnerId, 0);
        }
    }
}

TEST(DeviceMessage, ConcurrentBuildsGetDistinctNumbers) {
    constexpr int threads = 4;
    constexpr int each = 500;
    std::vector<std::vector<std::int32_t>> ids(threads);
    // The latch holds the builders back until all four are running, so that their calls to Build
    // really overlap.
    std::latch start(threads);
    std::vector<std::thread> builders;
    for (int t = 0; t < threads; ++t) {
        builders.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < each; ++i) {
                // Each thread appends to its own list, which leaves the numbering as the only
                // thing they contend for.
                ids[t].push_back(DeviceMessage::Build(15, std::vector<std::uint8_t>{9})->InnerId);
            }
        });
    }
    for (auto& builder : builders) builder.join();
    std::set<std::int32_t> distinct;
    for (const auto& list : ids) distinct.insert(list.begin(), list.end());
    // A set drops duplicates, so one number given twice would leave fewer than 4 * 500 = 2000
    // entries.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads * each));
}

TEST(DeviceMessage, TextFormNamesTheCommandOrItsNumber) {
    auto read = DeviceMessage::Build(15, std::vector<std::uint8_t>{0x04, 0x01});
    // The number depends on how many messages were built before, so it is fixed here to make the
    // text predictable.
    read->InnerId = 7;
    EXPECT_EQ(read->ToString(), "[7] 0x04(ReadProfile)");
    auto heartbeat = DeviceMessage::ImmediateWithoutAck(15, std::vector<std::uint8_t>{0xF2, 0x00});
    EXPECT_EQ(heartbeat->ToString(), "[0] 0xF2(Heartbeat)");
    // A command without a name shows its decimal value in the brackets instead: 0x16 is 22.
    auto unnamed = DeviceMessage::Build(15, std::vector<std::uint8_t>{0x16});
    unnamed->InnerId = 3;
    EXPECT_EQ(unnamed->ToString(), "[3] 0x16(22)");
}

TEST(DeviceMessage, TimesOutOnlyWhenMoreThanOneSecondHasPassed) {
    auto message = DeviceMessage::Build(15, std::vector<std::uint8_t>{0x09});
    EXPECT_FALSE(message->IsTimeout(1h)) << "never sent";
    message->MarkSent(5s);
    EXPECT_EQ(message->MessageStatus(), MessageStatus::Sent);
    EXPECT_EQ(message->SentTime(), std::chrono::nanoseconds(5s));
    // The limit itself is still in time: sent at 5 s, the message has not timed out at 6 s, but
    // has one nanosecond later.
    EXPECT_FALSE(message->IsTimeout(5s + 1000ms));
    EXPECT_TRUE(message->IsTimeout(5s + 1000ms + 1ns));
}

TEST(DeviceMessage, StatusChangesOnlyFromTheExpectedOne) {
    auto message = DeviceMessage::Build(15, std::vector<std::uint8_t>{0x09});
    // The message is still Waiting, so a change that expects Sent is refused and leaves the status
    // alone.
    EXPECT_FALSE(message->ChangeStatus(MessageStatus::Sent, MessageStatus::Ack));
    EXPECT_EQ(message->MessageStatus(), MessageStatus::Waiting);
    message->MarkSent(1s);
    EXPECT_TRUE(message->ChangeStatus(MessageStatus::Sent, MessageStatus::Ack));
    // MarkUnsent must not undo an Ack, or a message already answered would look as if it still had
    // to be sent.
    message->MarkUnsent();
    EXPECT_EQ(message->MessageStatus(), MessageStatus::Ack) << "an answer that came meanwhile stays";
}
