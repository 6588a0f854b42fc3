/*
 * Tests the file dialog that runs zenity as a child process and reads the chosen path from its
 * output. A shell script named zenity, put first on PATH, records its arguments and then runs a
 * body given by the test, which plays the user's answer, a cancel or a crash. PATH and the display
 * variables are changed for the whole process and put back by destructors, so the order in which
 * these helpers are created and destroyed matters. The last test runs the picker on a UI thread to
 * show that an open dialog does not block it.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Platform/ChildEnvironment.h"
#include "Platform/Storage/FileOpenPicker.h"
#include "Platform/Storage/ZenityFilePicker.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/RecordingFilePicker.h"
#include "fixtures/TempFolder.h"
#include "fixtures/UiThread.h"
#include "fixtures/HangLimit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>

namespace Dravin::Platform::Storage {
namespace {

using Architecture::Async::Task;
using Architecture::Logger::Log;
using Architecture::Logger::LogEventLevel;
using Testing::FilePickerBackendScope;
using Testing::HangLimit;
using Testing::TempFolder;
using Testing::UiThread;

// Sets (or, given nothing, unsets) environment variables, and puts them back at the end.
class ZenityEnvironment {
public:
    // The names are kept as pointers, so they must outlive the object, as literals do. A name
    // should be listed once: the old values are put back in list order, and a second entry would
    // have saved the value set by the first.
    ZenityEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> variables) {
        for (const auto& [name, value] : variables) {
            const char* old = std::getenv(name);
            // The old value is copied before setenv runs, as that call may invalidate the pointer
            // from getenv. An unset variable is saved as nullopt, so that it ends up unset again
            // and not empty.
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    // Overlapping objects have to be destroyed in reverse order, as locals in a test are;
    // otherwise an older value would be overwritten by a newer one.
    ~ZenityEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    // A copy would put the old values back a second time, perhaps in the middle of another test.
    ZenityEnvironment(const ZenityEnvironment&) = delete;
    ZenityEnvironment& operator=(const ZenityEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A folder holding a stand-in "zenity" that writes its arguments, one a line, to
// "arguments" and then runs `body`; the folder goes first on PATH and a display is set.
class FakeZenity {
public:
    explicit FakeZenity(const std::string& body)
        : environment_({{"PATH", folder_.Path().string() + ":" + std::getenv("PATH")},
                        {"DISPLAY", ":77"},
                        {"WAYLAND_DISPLAY", std::nullopt}}) {
        const auto script = folder_.Path() / "zenity";
        // The arguments are written before the body runs, so Ran() is true even when the body
        // fails or kills the script.
        TempFolder::Write(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Arguments().string() + "'\n" + body + "\n");
        ::chmod(script.c_str(), 0700);
    }

    const std::filesystem::path& Folder() const { return folder_.Path(); }
    std::filesystem::path Arguments() const { return folder_.Path() / "arguments"; }
    bool Ran() const { return std::filesystem::exists(Arguments()); }

private:
    // Must be declared before environment_, whose initial value uses the folder's path. On
    // destruction PATH is put back first, and then the folder goes.
    TempFolder folder_;
    ZenityEnvironment environment_;
};

TEST(ZenityFilePicker, TheArgumentsOfferEachTypeInBothCases) {
    EXPECT_EQ(ZenityFilePicker::Arguments({".ufw"}),
              (std::vector<std::string>{"--file-selection", "--title=Open", "--file-filter=*.ufw | *.ufw *.UFW"}));
    // The part before the bar is the label, with the types as given; the patterns follow it.
    // ".ufw" adds its upper-case form, ".BIN" already is upper case, and ".Ufw" adds only itself
    // because "*.UFW" is there already.
    EXPECT_EQ(ZenityFilePicker::Arguments({".ufw", ".BIN", ".Ufw"}),
              (std::vector<std::string>{"--file-selection", "--title=Open",
                                        "--file-filter=*.ufw *.BIN *.Ufw | *.ufw *.UFW *.BIN *.Ufw"}));
}

TEST(ZenityFilePicker, TheProgramOnPathGetsTheArgumentsAndItsAnswerIsThePick) {
    TempFolder files;
    // The name holds blanks, $( ), a semicolon and backticks. It must come back unchanged, so the
    // answer may not pass through a shell on its way to the picker.
    const auto path = files.Path() / "pad $(id) ; `x`.ufw";
    TempFolder::Write(path, "image");
    FakeZenity zenity("printf '%s\\n' '" + path.string() + "'");
    FilePickerBackendScope scope(std::make_shared<ZenityFilePicker>());
    FileOpenPicker picker;
    picker.FileTypeFilter().push_back(".ufw");

    const auto file = picker.PickSingleFileAsync().Get();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Path(), path);
    EXPECT_EQ(TempFolder::ReadAll(zenity.Arguments()),
              "--file-selection\n--title=Open\n--file-filter=*.ufw | *.ufw *.UFW\n");
}

// The five endings give the caller the same empty answer and differ only in the log line. Status 1
// is told apart from other failures, and success without a path counts as no pick, whether the
// output is empty or a bare line break.
TEST(ZenityFilePicker, NothingIsPickedWhenTheDialogGivesNoPath) {
    struct Case {
        const char* body;
        const char* line;
    } cases[] = {
        {"exit 1", "zenity was cancelled or could not open its dialog"},
        {"exit 5", "zenity failed with exit status 5"},
        {"exit 0", "zenity gave no path"},
        {"printf '\\n'", "zenity gave no path"},
        {"kill -9 $$", "zenity ended abnormally"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        FakeZenity zenity(c.body);
        Testing::CapturedLog log(LogEventLevel::Debug);
        EXPECT_EQ(ZenityFilePicker().PickSingleFileAsync({".ufw"}).Get(), std::nullopt);
        // Makes sure that the script really started, so that the empty answer comes from its
        // ending.
        EXPECT_TRUE(zenity.Ran());
        log.Close();
        const auto events = log.Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Level, LogEventLevel::Information);
        EXPECT_THAT(events[0].Message, ::testing::HasSubstr(c.line));
    }
}

TEST(ZenityFilePicker, TheAnswerIsTheWholeLineAsWritten) {
    FakeZenity zenity("printf '%s\\n' ' /a b/-x.ufw '");
    // Just the closing line break is taken off. The blanks at both ends belong to the name and
    // must stay, or another file would be meant.
    EXPECT_EQ(ZenityFilePicker().PickSingleFileAsync({".ufw"}).Get(), std::filesystem::path(" /a b/-x.ufw "));
}

TEST(ZenityFilePicker, ZenityIsGivenNoWithheldVariable) {
    ZenityEnvironment secret({{"DRAVIN_TEST_PICKER_SECRET", "secret"}, {"DRAVIN_TEST_PICKER_KEPT", "kept"}});
    ChildEnvironment::Withhold("DRAVIN_TEST_PICKER_SECRET");
    TempFolder out;
    // The body dumps the child's environment to a file and prints nothing, which is why the pick
    // is empty.
    FakeZenity zenity("env > '" + (out.Path() / "environment").string() + "'");
    EXPECT_EQ(ZenityFilePicker().PickSingleFileAsync({".ufw"}).Get(), std::nullopt);
    const auto environment = TempFolder::ReadAll(out.Path() / "environment");
    // The variable that was not withheld must be there; without this check an empty environment
    // would pass the next one. The line breaks make it match a whole line.
    EXPECT_THAT(environment, ::testing::HasSubstr("\nDRAVIN_TEST_PICKER_KEPT=kept\n"));
    EXPECT_THAT(environment, ::testing::Not(::testing::HasSubstr("DRAVIN_TEST_PICKER_SECRET")));
}

TEST(ZenityFilePicker, WithoutADisplayZenityNeverRuns) {
    FakeZenity zenity("printf '/nonexistent/pad.ufw\\n'");
    // Created after the FakeZenity, which sets DISPLAY itself, so this one has the last word. A
    // working zenity is still first on PATH, so the missing display is the sole reason not to run
    // it.
    ZenityEnvironment noDisplay({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    Testing::CapturedLog log(LogEventLevel::Debug);
    // Takes away any backend set earlier, so that the picker falls back to its own choice.
    FileOpenPicker::SetBackend(nullptr);
    FileOpenPicker picker;
    picker.FileTypeFilter().push_back(".ufw");

    EXPECT_EQ(picker.PickSingleFileAsync().Get(), nullptr);
    EXPECT_FALSE(zenity.Ran());
    log.Close();
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Level, LogEventLevel::Information);
    EXPECT_THAT(events[0].Message, ::testing::HasSubstr("File picker: no display"));
}

TEST(ZenityFilePicker, AMissingZenityPicksNothing) {
    TempFolder empty;
    // PATH consists of one empty folder, so no zenity can be found. DISPLAY is set so that the
    // lack of a display cannot be the cause.
    ZenityEnvironment environment({{"PATH", empty.Path().string()}, {"DISPLAY", ":77"}});
    Testing::CapturedLog log(LogEventLevel::Debug);
    EXPECT_EQ(ZenityFilePicker().PickSingleFileAsync({".ufw"}).Get(), std::nullopt);
    log.Close();
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_THAT(events[0].Message, ::testing::HasSubstr("File picker: cannot start zenity"));
}

TEST(ZenityFilePicker, TheUiThreadRunsOnWhileTheDialogIsOpenAndTheAnswerComesBackThere) {
    TempFolder files;
    const auto path = files.Path() / "pad.ufw";
    TempFolder::Write(path, "image");
    const auto answer = files.Path() / "answer";
    // A named pipe holds the script: opening it for reading blocks until a writer opens the other
    // end, and `read` then waits for a line.
    ASSERT_EQ(::mkfifo(answer.c_str(), 0600), 0);
    // The dialog stays open until the test writes the answer.
    FakeZenity zenity("read picked < '" + answer.string() + "'\nprintf '%s\\n' \"$picked\"");
    FilePickerBackendScope scope(std::make_shared<ZenityFilePicker>());
    UiThread ui;
    std::promise<std::pair<std::shared_ptr<StorageFile>, bool>> result;
    ui.Dispatcher()->RunAsync(AppModel::CoreDispatcherPriority::Normal, [&]() -> Task<> {
        FileOpenPicker picker;
        picker.FileTypeFilter().push_back(".ufw");
        auto file = co_await picker.PickSingleFileAsync();
        // Runs after the co_await, so HasThreadAccess tells on which thread the coroutine went on.
        result.set_value({file, ui.Dispatcher()->HasThreadAccess()});
    });

    int writer = -1;
    ASSERT_TRUE(UiThread::WaitUntil([&] {
        // With O_NONBLOCK, opening a pipe for writing fails as long as nobody has it open for
        // reading. Success therefore means that the dialog script has reached its `read`, and the
        // test is not stuck while it polls.
        writer = ::open(answer.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    })) << "the dialog never opened";
    // Asked without waiting for it: a UI thread held by the dialog would never answer.
    std::atomic<bool> uiAnswered{false};
    ui.Dispatcher()->Post([&] { uiAnswered = true; });
    EXPECT_TRUE(UiThread::WaitUntil([&] { return uiAnswered.load(); })) << "the dialog holds the UI thread";
    // The line break is what ends the script's `read`; the script then prints the path as its
    // answer.
    const auto line = path.string() + "\n";
    EXPECT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(writer);

    auto outcome = result.get_future();
    // The wait is bounded, so a lost answer fails the test instead of blocking it in get().
    ASSERT_EQ(outcome.wait_for(HangLimit), std::future_status::ready);
    const auto [file, onUiThread] = outcome.get();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Path(), path);
    EXPECT_TRUE(onUiThread);
}

}  // namespace
}  // namespace Dravin::Platform::Storage
