/*
 * Exercises the per-slot cache of profile images: comparing a new image with the stored one,
 * reading filled and unfilled slots, assembling an image from controller packets, and doing so
 * from several threads. Two helpers make predictable data, image for whole profiles and answer for
 * read packets, so expected contents can be computed instead of listed. The fixture pairs a cache
 * with a captured log, because a chunk that cannot be placed is reported as an error entry and not
 * thrown to the caller.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Platform/Accessory/D4XDevice.h"
#include "fixtures/CapturedLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Profile::CompareInfo;
using Dravin::Profile::ProfileCacheService;
using Dravin::Profile::Templates::Spruce::CommandType;
using Dravin::Profile::Templates::Spruce::ProfileNumber;
using Dravin::Profile::Templates::Spruce::ProfilePacketInfo;
using Dravin::Testing::CapturedLog;
namespace Logger = Dravin::Architecture::Logger;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The pattern steps by 7 and wraps at 256, so neighbouring bytes differ. Two images with seeds 0
// and 1 differ at every position, and a shorter image is a prefix of a longer one with the same
// seed.
Bytes image(std::size_t length, std::uint8_t seed = 0) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

// A read answer as the controller sends it: 60 bytes, the chunk after the 5-byte header.
ProfilePacketInfo answer(ProfileNumber profile, std::int32_t offset, std::uint8_t length, std::uint8_t seed) {
    Bytes bytes(D4XDevice::MessageLength, 0);
    bytes[0] = static_cast<std::uint8_t>(CommandType::ReadProfileAck);
    bytes[1] = static_cast<std::uint8_t>(profile);
    // The offset travels high byte first: 440 becomes 1 and 184, since 1 * 256 + 184 = 440.
    bytes[2] = static_cast<std::uint8_t>(offset / 256);
    bytes[3] = static_cast<std::uint8_t>(offset % 256);
    bytes[4] = length;
    // All 55 body bytes are filled whatever length says, which lets a test declare more than the
    // packet holds. The contents depend on the seed alone, so answers that differ only in offset
    // carry the same data.
    for (std::size_t i = 5; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
    return ProfilePacketInfo(bytes);
}

// The framework builds a new fixture for each test, so every test starts with unfilled slots and
// its own log.
class ProfileCache : public testing::Test {
protected:
    void SetUp() override { log_.Install(); }
    void TearDown() override { Logger::Log::CloseAndFlush(); }

    std::vector<std::string> errors() const {
        std::vector<std::string> messages;
        for (const auto& e : log_.Events()) {
            if (e.Level == Logger::LogEventLevel::Error) messages.push_back(e.Message);
        }
        return messages;
    }

    // Installation is left to SetUp, and TearDown closes the log again, so capturing spans just
    // the test body.
    CapturedLog log_{
        CapturedLog::Options{.Logger = {.MinimumLevel = Logger::LogEventLevel::Debug}, .InstallNow = false}};
    ProfileCacheService cache_;
};

}  // namespace

TEST_F(ProfileCache, CompareGivesTheChangedRange) {
    const Bytes cached = image(480);
    struct Case {
        const char* what;
        Bytes next;
        std::optional<CompareInfo> changed;
    };
    // Flipping all bits guarantees that the byte really changes, whatever the pattern put there.
    const auto changedAt = [&](std::initializer_list<std::size_t> at) {
        Bytes next = cached;
        for (const auto i : at) next[i] ^= 0xFF;
        return next;
    };
    const Bytes one = changedAt({100});
    const Bytes two = changedAt({10, 300});
    const Bytes ends = changedAt({0, 479});
    // With equal lengths the result runs from the first to the last differing byte, unchanged ones
    // between included: changes at 10 and 300 give offset 10 and 291 bytes. With different lengths
    // it is the whole new image from offset 0, even when 479 bytes merely repeat the start of the
    // cached 480. An empty image over a filled slot is a change with no bytes, not "equal".
    const std::vector<Case> cases{
        {"equal", cached, std::nullopt},
        {"one byte", one, CompareInfo{100, {one[100]}}},
        {"two bytes", two, CompareInfo{10, Bytes(two.begin() + 10, two.begin() + 301)}},
        {"first and last", ends, CompareInfo{0, ends}},
        {"shorter", image(479), CompareInfo{0, image(479)}},
        {"longer", image(481), CompareInfo{0, image(481)}},
        {"empty", {}, CompareInfo{0, {}}},
    };
    for (const auto& c : cases) {
        // The last argument decides whether the new image is stored. Each round must refill the
        // slot, because the comparison with true has replaced its contents.
        cache_.Update(ProfileNumber::Profile2, cached);
        EXPECT_EQ(cache_.Compare(ProfileNumber::Profile2, c.next, false), c.changed) << c.what;
        EXPECT_EQ(cache_.Get(ProfileNumber::Profile2), cached) << c.what;
        EXPECT_EQ(cache_.Compare(ProfileNumber::Profile2, c.next, true), c.changed) << c.what;
        EXPECT_EQ(cache_.Get(ProfileNumber::Profile2), c.next) << c.what;
    }
    // The last case left the slot empty, so all 480 bytes count as changed.
    EXPECT_EQ(cache_.Compare(ProfileNumber::Profile2, cached, true)->Bytes.size(), 480u);
}

// Get answers an unfilled slot with an empty image while GetStored throws. An empty image compared
// with it counts as equal, and a non-empty one is a change from offset 0 that fills the slot only
// when storing is asked for.
TEST_F(ProfileCache, AnUnfilledSlot) {
    EXPECT_TRUE(cache_.Get(ProfileNumber::Profile1).empty());
    EXPECT_THROW(cache_.GetStored(ProfileNumber::Profile1), Dravin::Architecture::Basic::KeyNotFoundException);
    EXPECT_EQ(cache_.Compare(ProfileNumber::Profile1, {}, true), std::nullopt);

    const Bytes bytes = image(511);
    EXPECT_EQ(cache_.Compare(ProfileNumber::Profile1, bytes, false), (CompareInfo{0, bytes}));
    EXPECT_TRUE(cache_.Get(ProfileNumber::Profile1).empty());
    EXPECT_EQ(cache_.Compare(ProfileNumber::Profile1, bytes, true), (CompareInfo{0, bytes}));
    EXPECT_EQ(cache_.GetStored(ProfileNumber::Profile1), bytes);
}

TEST_F(ProfileCache, ImagesAreCopiesBothWays) {
    Bytes bytes = image(10);
    cache_.Update(ProfileNumber::Profile3, bytes);
    // The slot must keep its own bytes: position 0 still reads 0 after the caller writes 99 into
    // the vector it passed in.
    bytes[0] = 99;
    Bytes handedOut = cache_.Get(ProfileNumber::Profile3);
    handedOut[1] = 99;
    EXPECT_EQ(cache_.Get(ProfileNumber::Profile3), image(10));
    EXPECT_TRUE(cache_.Get(ProfileNumber::Profile4).empty());
}

TEST_F(ProfileCache, ChunksAssembleInAnyOrderWithZeroGaps) {
    // The later chunk comes first. The slot grows to 440 + 55 = 495 bytes, and the 440 before the
    // chunk read as zero.
    cache_.PutDataToProfile(ProfileNumber::Profile1, answer(ProfileNumber::Profile1, 440, 55, 1), 0);
    Bytes expected(495, 0);
    const auto chunk = answer(ProfileNumber::Profile1, 440, 55, 1).ExtraData;
    std::copy(chunk.begin(), chunk.end(), expected.begin() + 440);
    EXPECT_EQ(cache_.Get(ProfileNumber::Profile1), expected);

    // Filling the start must neither shorten the slot nor touch the chunk at 440; bytes 55 to 439
    // stay zero.
    cache_.PutDataToProfile(ProfileNumber::Profile1, answer(ProfileNumber::Profile1, 0, 55, 2), 0);
    const auto first = answer(ProfileNumber::Profile1, 0, 55, 2).ExtraData;
    std::copy(first.begin(), first.end(), expected.begin());
    EXPECT_EQ(cache_.Get(ProfileNumber::Profile1), expected);

    // The light block of one family lies at 3755 in the controller; the cache starts at its first byte.
    cache_.PutDataToProfile(ProfileNumber::ProfileLight, answer(ProfileNumber::ProfileLight, 3755, 21, 3), -3755);
    // The last argument is added to the packet's offset, so 3755 - 3755 places the chunk at 0.
    EXPECT_EQ(cache_.Get(ProfileNumber::ProfileLight), answer(ProfileNumber::ProfileLight, 0, 21, 3).ExtraData);

    // A chunk of length 0 still extends the slot up to its offset, giving seven zeros.
    cache_.PutDataToProfile(ProfileNumber::Profile2, answer(ProfileNumber::Profile2, 7, 0, 0), 0);
    EXPECT_EQ(cache_.Get(ProfileNumber::Profile2), Bytes(7, 0));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ProfileCache, AChunkThatCannotBePlacedIsLoggedAndChangesNothing) {
    cache_.Update(ProfileNumber::Profile1, image(480));
    // The first packet declares 56 bytes, but 60 less the 5-byte header leaves 55. The second
    // would start at 10 - 11 = -1.
    cache_.PutDataToProfile(ProfileNumber::Profile1, answer(ProfileNumber::Profile1, 0, 56, 1), 0);
    cache_.PutDataToProfile(ProfileNumber::Profile1, answer(ProfileNumber::Profile1, 10, 5, 1), -11);
    EXPECT_EQ(cache_.Get(ProfileNumber::Profile1), image(480));

    const auto logged = errors();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0],
              "PutDataToProfile exception: Dravin::Architecture::Basic::ArgumentException: the packet declares 56 "
              "bytes but carries 55");
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(logged[1].rfind("PutDataToProfile exception: ", 0), 0u);
    EXPECT_NE(logged[1].find("start at -1"), std::string::npos) << logged[1];
}

TEST_F(ProfileCache, ConcurrentChunksAllLand) {
    constexpr int threads = 8;
    constexpr int chunksPerThread = 20;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t] {
            for (int c = 0; c < chunksPerThread; ++c) {
                // Each index from 0 to 159 occurs once, and neighbouring chunks come from
                // different threads. They all grow and write the same slot, so an unguarded update
                // could lose another thread's chunk.
                const int index = c * threads + t;
                const auto chunk = answer(ProfileNumber::Profile4, index * 10, 10, static_cast<std::uint8_t>(index));
                cache_.PutDataToProfile(ProfileNumber::Profile4, chunk, 0);
            }
        });
    }
    for (auto& worker : workers) worker.join();

    const Bytes assembled = cache_.Get(ProfileNumber::Profile4);
    ASSERT_EQ(assembled.size(), static_cast<std::size_t>(threads * chunksPerThread * 10));
    for (int index = 0; index < threads * chunksPerThread; ++index) {
        // The index is also the seed, so a chunk in the wrong place is noticed. Its bytes lie
        // between 5 and 173, so a lost chunk, left as zeros, is noticed too.
        const auto chunk = answer(ProfileNumber::Profile4, 0, 10, static_cast<std::uint8_t>(index)).ExtraData;
        EXPECT_EQ(Bytes(assembled.begin() + index * 10, assembled.begin() + index * 10 + 10), chunk) << index;
    }
}

TEST_F(ProfileCache, ChunksAreWholeWhileASaveCompares) {
    // The controller rewrites the slot chunk by chunk while saves compare against it: each
    // chunk lands whole, never torn, and every comparison sees a consistent image.
    const Bytes a = image(110, 0);
    const Bytes b = image(110, 1);
    cache_.Update(ProfileNumber::Profile2, a);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int round = 0; !stop; ++round) {
            // Starts with b because the slot already holds a, so the first round changes it.
            const Bytes& next = round % 2 == 0 ? b : a;
            for (std::int32_t offset = 0; offset < 110; offset += 55) {
                Bytes packet(D4XDevice::MessageLength, 0);
                packet[0] = static_cast<std::uint8_t>(CommandType::ReadProfileAck);
                packet[1] = 2;
                // Offsets are 0 and 55, so the high byte can stay zero.
                packet[3] = static_cast<std::uint8_t>(offset);
                packet[4] = 55;
                std::copy_n(next.begin() + offset, 55, packet.begin() + 5);
                cache_.PutDataToProfile(ProfileNumber::Profile2, ProfilePacketInfo(packet), 0);
            }
        }
    });
    const auto half = [](const Bytes& bytes, std::size_t h) {
        return Bytes(bytes.begin() + 55 * h, bytes.begin() + 55 * (h + 1));
    };
    for (int compared = 0; compared < 2000; ++compared) {
        const auto changed = cache_.Compare(ProfileNumber::Profile2, a, false);
        if (changed) {
            // Rewriting a chunk must not resize the slot: a change in the second half gives at
            // most 55 + 55 = 110.
            EXPECT_LE(changed->Offset + changed->Bytes.size(), 110u);
        }
        const Bytes seen = cache_.Get(ProfileNumber::Profile2);
        if (seen.size() != 110u) {
            ADD_FAILURE() << seen.size();
            // Leaves the loop instead of the test, so the writer is still stopped and joined
            // below. Destroying a thread that is still joinable would end the whole program.
            break;
        }
        // The halves are judged separately because an image read between two chunks may rightly
        // hold one half of b and one of a. Since a and b differ at every byte, a torn half matches
        // neither.
        for (std::size_t h = 0; h < 2; ++h) {
            EXPECT_TRUE(half(seen, h) == half(a, h) || half(seen, h) == half(b, h)) << h;
        }
    }
    // The writer checks the flag once per round and uses local variables by reference, so it must
    // be joined before they go out of scope.
    stop = true;
    writer.join();
}
