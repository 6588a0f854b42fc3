/*
 * Checks that a kept message hands back the bytes, type, time and thread it was made from, both
 * through its accessors and as a record. Lengths run from empty to the full capacity, and one byte
 * more must throw.
 */
#include "Simulator/Controllers/KeptMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

using Dravin::Simulator::Controllers::KeptMessage;

TEST(KeptMessage, GivesBackTheMessageAsSentUpToTheLongestTheHostSends) {
    const auto time = std::chrono::steady_clock::now();
    const auto thread = std::this_thread::get_id();
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, KeptMessage::Capacity}) {
        std::vector<std::uint8_t> bytes(length);
        // Each byte differs from its neighbour, so a shifted or swapped copy shows. The cast
        // wraps: index 15 gives 0xFF and index 16 gives 0x00.
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
        const KeptMessage kept(bytes, 9, time, thread);
        EXPECT_EQ(std::vector<std::uint8_t>(kept.Bytes().begin(), kept.Bytes().end()), bytes) << length;
        EXPECT_EQ(kept.Type(), 9) << length;
        const auto record = kept.Record();
        EXPECT_EQ(record.Bytes, bytes) << length;
        EXPECT_EQ(record.Type, 9) << length;
        EXPECT_EQ(record.Time, time) << length;
        EXPECT_EQ(record.Thread, thread) << length;
    }
}

TEST(KeptMessage, RefusesAMessageLongerThanTheHostCanSend) {
    // One byte over the capacity is the shortest message that must be refused.
    const std::vector<std::uint8_t> longer(KeptMessage::Capacity + 1, 0x01);
    EXPECT_THROW(KeptMessage(longer, 15, std::chrono::steady_clock::now(), std::this_thread::get_id()),
                 std::length_error);
}
