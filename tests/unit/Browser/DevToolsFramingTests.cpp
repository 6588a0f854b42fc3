/*
 * Checks how a byte stream is cut into messages that each end in a NUL byte. AppendFrame builds
 * the stream, and Feed takes it back in pieces, passing finished messages to one callback and the
 * lengths of oversized ones to another. What is unfinished stays in the object between calls, so
 * one DevToolsFraming must see the pieces of a stream in order. PendingSize tells how much is
 * held, which is how the tests separate a message that waits from one that is being skipped.
 */
#include "Platform/Browser/DevToolsFraming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using Dravin::Platform::Browser::DevToolsFraming;

namespace {

// pieceSize must be above zero, or the loop would not advance. substr shortens the last piece to
// what is left, and each view is copied into a string so that the result does not depend on how
// long its bytes stay valid.
std::vector<std::string> feedInPieces(DevToolsFraming& framing, const std::string& bytes, std::size_t pieceSize) {
    std::vector<std::string> messages;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        framing.Feed(std::string_view(bytes).substr(at, pieceSize),
                     [&](std::string_view message) { messages.emplace_back(message); });
    }
    return messages;
}

TEST(DevToolsFraming, MessagesComeOutWholeWhateverTheReadSizes) {
    std::string stream;
    // The empty message is a lone terminator in the stream and must still come out as a message of
    // its own.
    const std::vector<std::string> sent{R"({"id":1,"result":{}})", "",
                                        R"({"method":"Page.loadEventFired","params":{}})", std::string(100000, 'x')};
    for (const auto& message : sent) DevToolsFraming::AppendFrame(stream, message);

    for (std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
        DevToolsFraming framing;
        EXPECT_EQ(feedInPieces(framing, stream, pieceSize), sent) << "pieces of " << pieceSize;
        EXPECT_EQ(framing.PendingSize(), 0u);
    }
}

TEST(DevToolsFraming, AnUnfinishedMessageWaitsForItsTerminator) {
    DevToolsFraming framing;
    std::vector<std::string> messages;
    auto collect = [&](std::string_view message) { messages.emplace_back(message); };
    // The length is given because a view made from a bare literal would end at the first NUL. The
    // 14 bytes are 8 of the first message, its terminator and 5 of the second, which stay pending.
    framing.Feed(std::string_view("{\"id\":1}\0{\"id\"", 14), collect);
    EXPECT_EQ(messages, std::vector<std::string>{"{\"id\":1}"});
    EXPECT_EQ(framing.PendingSize(), 5u);
    framing.Feed(std::string_view(":2}\0", 4), collect);
    EXPECT_EQ(messages, (std::vector<std::string>{"{\"id\":1}", "{\"id\":2}"}));
}

TEST(DevToolsFraming, FramingAppendsOneTerminatorAndRefusesEmbeddedNul) {
    std::string out = "a";
    DevToolsFraming::AppendFrame(out, "{}");
    EXPECT_EQ(out, std::string("a{}\0", 4));
    // A NUL inside a message would read as its end. The refusal has to leave the output as it was,
    // or half a frame would spoil the stream.
    EXPECT_THROW(DevToolsFraming::AppendFrame(out, std::string_view("{\0}", 3)), std::invalid_argument);
    EXPECT_EQ(out, std::string("a{}\0", 4));
}

TEST(DevToolsFraming, AMessagePastTheLimitIsSkippedToItsEndAndTheNextOnesComeThrough) {
    struct Case {
        const char* name;
        std::size_t pieceSize;
    };
    // The oversized message ends in the piece it starts in, or many pieces later.
    for (const auto& [name, pieceSize] : {Case{"whole", 4096}, Case{"bytewise", 1}, Case{"in threes", 3}}) {
        DevToolsFraming framing(16);
        std::string stream;
        DevToolsFraming::AppendFrame(stream, "{\"id\":1}");
        DevToolsFraming::AppendFrame(stream, std::string(40, 'x'));
        // The limit is inclusive and leaves out the terminator: 16 bytes pass, 17 are skipped.
        DevToolsFraming::AppendFrame(stream, std::string(16, 'y'));
        DevToolsFraming::AppendFrame(stream, std::string(17, 'z'));
        DevToolsFraming::AppendFrame(stream, "{\"id\":2}");
        std::vector<std::string> messages;
        std::vector<std::size_t> skipped;
        std::size_t mostPending = 0;
        for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
            framing.Feed(
                std::string_view(stream).substr(at, pieceSize),
                [&](std::string_view message) { messages.emplace_back(message); },
                [&](std::size_t length) { skipped.push_back(length); });
            mostPending = std::max(mostPending, framing.PendingSize());
        }
        EXPECT_EQ(messages, (std::vector<std::string>{"{\"id\":1}", std::string(16, 'y'), "{\"id\":2}"})) << name;
        EXPECT_EQ(skipped, (std::vector<std::size_t>{40, 17})) << name;
        EXPECT_LE(mostPending, 16u) << name;
        EXPECT_EQ(framing.PendingSize(), 0u) << name;
    }
    // The limit is per message: a long stream of short messages is fine.
    DevToolsFraming many(16);
    std::string stream;
    // 100 frames of 9 bytes make 900 bytes in one Feed, far above the limit of 16.
    for (int i = 0; i < 100; ++i) DevToolsFraming::AppendFrame(stream, "{\"id\":1}");
    int count = 0;
    many.Feed(
        stream, [&](std::string_view) { ++count; }, [](std::size_t) { ADD_FAILURE() << "nothing is too long"; });
    EXPECT_EQ(count, 100);
}

TEST(DevToolsFraming, AnOversizedMessageWithoutEndHoldsNoMemoryWhileItLasts) {
    DevToolsFraming framing(1024);
    int reports = 0;
    auto ignore = [](std::string_view) {};
    for (int i = 0; i < 1000; ++i) framing.Feed(std::string(4096, 'x'), ignore, [&](std::size_t) { ++reports; });
    EXPECT_EQ(framing.PendingSize(), 0u);
    EXPECT_EQ(reports, 0);
    // The terminator triggers the report, with the length counted over all the calls: 1000 * 4096
    // + 1 = 4096001.
    framing.Feed(std::string_view("x\0", 2), ignore, [&](std::size_t length) {
        ++reports;
        EXPECT_EQ(length, 1000u * 4096u + 1u);
    });
    EXPECT_EQ(reports, 1);
}

}  // namespace
