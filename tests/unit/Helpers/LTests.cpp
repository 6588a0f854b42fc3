/*
 * Covers the text lookup in L when no language can be chosen: L::String falls back to the key and
 * logs an error, while the other language functions throw. Log events are captured per case and
 * read after the log is flushed.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/L.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Environment/Utils.h"
#include "fixtures/CapturedLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::Architecture::Basic {
namespace {

using Dravin::Environment::Utils;
using Logger::Log;
using Logger::LogEventLevel;

TEST(L, StringGivesTheKeyAndLogsTheFailedInitialisationEachTime) {
    struct Case {
        std::string name;
        std::function<std::string()> call;
        std::string text;
    };
    // The key itself serves as the format, so 2 and 4 turn "Slot {0} of {1}" into "Slot 2 of 4".
    // For profile titles, 4 gives the default key and 1 the ordinary one.
    const std::vector<Case> cases{
        {"String", [] { return L::String("SaveSuccess"); }, "SaveSuccess"},
        {"String with values", [] { return L::String("Slot {0} of {1}", 2, 4); }, "Slot 2 of 4"},
        {"default profile title", [] { return Utils::GetProfileTitle(4); }, "DefaultProfileTitle"},
        {"profile title", [] { return Utils::GetProfileTitle(1); }, "ProfileTitle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::CapturedLog captured(LogEventLevel::Debug);
        EXPECT_EQ(c.call(), c.text);
        Log::CloseAndFlush();
        const auto events = captured.Events();
        // One event per case shows that the failure is neither remembered from an earlier case nor
        // logged twice.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Level, LogEventLevel::Error);
        EXPECT_EQ(events[0].Message,
                  "Dravin::Architecture::Basic::NotImplementedException: L.GetFirstSupportLanguageCode is not "
                  "implemented: the application has no list of supported languages to choose from");
    }
}

TEST(L, EveryOtherUseFails) {
    EXPECT_THROW(L::LanguageCode(), NotImplementedException);
    EXPECT_THROW(L::SelectLanguage("en-US"), NotImplementedException);
    // The format asks for {1} but only one value is given.
    EXPECT_THROW(L::String("Slot {0} of {1}", 2), FormatException);
}

}  // namespace
}  // namespace Dravin::Architecture::Basic
