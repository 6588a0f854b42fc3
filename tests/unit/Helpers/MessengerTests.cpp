/*
 * Checks that Messenger passes a message to the listeners of the currently bound instance and that
 * the form without a title also writes it to the log. Tests bind a page, record what OnShow
 * delivers, call Show and then read the captured log after flushing it. The model behind a message
 * is tested separately for its change notifications.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Ui/Messenger.h"
#include "fixtures/CapturedLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Dravin::Ui {
namespace {

using Architecture::Logger::Log;
using Architecture::Logger::LogEventLevel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A copy of the values a model carried when OnShow was raised, so messages can be compared after
// the model is gone.
struct Shown {
    std::string content;
    std::string title;
    MessageType type;
    bool operator==(const Shown&) const = default;
};

// The handler refers to `shown` and is not removed, so the vector must live as long as messages
// can still be shown through this messenger.
void record(Messenger& messenger, std::vector<Shown>& shown) {
    messenger.OnShow.Add([&shown](const MessengerModel& model) {
        shown.push_back({model.Content(), model.Title(), model.Type()});
    });
}

TEST(MessengerModel, EverySetRaisesThePropertysNameAlsoWhenTheValueStays) {
    MessengerModel model("first");
    EXPECT_EQ(model.Type(), MessageType::Info);
    std::vector<std::string> names;
    // Attached after construction, so the initial content is not counted; the four sets below give
    // four names, two of them for an unchanged title.
    model.PropertyChanged.Add([&names](const std::string& name) { names.push_back(name); });
    model.Content("first");
    model.Title("title");
    model.Title("title");
    model.Type(MessageType::Info);
    EXPECT_THAT(names, ElementsAre("Content", "Title", "Title", "Type"));
}

// Before any Bind: ctest runs every test in a process of its own.
TEST(Messenger, BeforeBindShowOnlyLogsTheContentOfTheFormWithoutTitle) {
    ASSERT_EQ(Messenger::Instance(), nullptr);
    const Testing::CapturedLog captured(LogEventLevel::Debug);
    // The placeholder must come out in the log as written, since Show doesn't format its content.
    Messenger::Show("Saved {0}", MessageType::Success);
    Messenger::Show("Saved", "Profile", MessageType::Success);
    Log::CloseAndFlush();
    const auto events = captured.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Level, LogEventLevel::Information);
    EXPECT_EQ(events[0].Message, "Messenger.Show: Saved {0}");
    EXPECT_EQ(Messenger::Instance(), nullptr);
}

TEST(Messenger, ShowLogsTheContentAsOneBoundedLineAndShowsItUnchanged) {
    const Platform::Xaml::FrameworkElement page;
    Messenger::Bind(page);
    std::vector<Shown> shown;
    record(*Messenger::Instance(), shown);
    // Holds a line break followed by text shaped like a log entry, an escape character and enough
    // filler to exceed the limit. The log must show the control characters as visible escapes on
    // one shortened line, while the listener gets the content untouched.
    const std::string content =
        "Saved\r\n[2025-03-07 14:02:11.045] [ERR] [1 @ 1] forged\x1B[2J" + std::string(100'000, 'x');

    const Testing::CapturedLog captured(LogEventLevel::Debug);
    Messenger::Show(content, MessageType::Success);
    Log::CloseAndFlush();
    ASSERT_EQ(captured.Events().size(), 1u);
    EXPECT_EQ(captured.Events()[0].Message, "Messenger.Show: " + Architecture::Logger::UntrustedText::ForLog(content));
    EXPECT_THAT(
        captured.Events()[0].Message,
        ::testing::StartsWith("Messenger.Show: Saved\\r\\n[2025-03-07 14:02:11.045] [ERR] [1 @ 1] forged\\x1B[2Jxxx"));
    EXPECT_THAT(captured.Events()[0].Message, ::testing::EndsWith(" bytes left out]"));
    EXPECT_THAT(shown, ElementsAre(Shown{content, "", MessageType::Success}));
}

TEST(Messenger, ShowRaisesOnShowOfTheBoundInstanceOnlyAndLogsOnlyWithoutTitle) {
    const Platform::Xaml::FrameworkElement page;
    Messenger::Bind(page);
    std::vector<Shown> dropped;
    record(*Messenger::Instance(), dropped);
    // The second Bind replaces the instance, so the recorder attached to the first one must hear
    // nothing. A listener has to be attached again after every Bind.
    Messenger::Bind(page);
    std::vector<Shown> shown;
    record(*Messenger::Instance(), shown);

    const Testing::CapturedLog captured(LogEventLevel::Debug);
    Messenger::Show("Saved", MessageType::Success);
    Messenger::Show("Lost", "Controller", MessageType::Error);
    Log::CloseAndFlush();
    EXPECT_THAT(shown,
                ElementsAre(Shown{"Saved", "", MessageType::Success}, Shown{"Lost", "Controller", MessageType::Error}));
    EXPECT_THAT(dropped, IsEmpty());
    // Two messages were shown but only the one without a title was logged.
    ASSERT_EQ(captured.Events().size(), 1u);
    EXPECT_EQ(captured.Events()[0].Message, "Messenger.Show: Saved");
}

}  // namespace
}  // namespace Dravin::Ui
