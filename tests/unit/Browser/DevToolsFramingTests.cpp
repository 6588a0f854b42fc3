#include "Platform/Browser/DevToolsFraming.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Dravin::Platform::Browser::DevToolsFraming;

namespace {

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
    EXPECT_THROW(DevToolsFraming::AppendFrame(out, std::string_view("{\0}", 3)), std::invalid_argument);
    EXPECT_EQ(out, std::string("a{}\0", 4));
}

TEST(DevToolsFraming, AMessageWithoutEndStopsAtTheLimit) {
    DevToolsFraming framing(16);
    auto ignore = [](std::string_view) {};
    framing.Feed(std::string(16, 'x'), ignore);
    EXPECT_THROW(framing.Feed("y", ignore), std::length_error);
    // A long stream of short messages is fine.
    DevToolsFraming many(16);
    std::string stream;
    for (int i = 0; i < 100; ++i) DevToolsFraming::AppendFrame(stream, "{\"id\":1}");
    int count = 0;
    many.Feed(stream, [&](std::string_view) { ++count; });
    EXPECT_EQ(count, 100);
}

}  // namespace
