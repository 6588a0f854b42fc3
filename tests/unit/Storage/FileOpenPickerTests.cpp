/*
 * Checks the file picker against a scripted dialog, with no real window. A test installs a
 * recording backend through a scope object, queues its answers or holds one open, and then asks
 * the picker for a file. The picker stands between the two: it checks its filter before the dialog
 * is asked and checks the choice afterwards, so a cancelled dialog and a refused choice both come
 * out as a null file. The log tells these refusals apart.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Platform/Storage/FileOpenPicker.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/RecordingFilePicker.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Dravin::Platform::Storage {
namespace {

using Architecture::Logger::Log;
using Architecture::Logger::LogEventLevel;
using Testing::FilePickerBackendScope;
using Testing::RecordingFilePicker;
using Testing::TempFolder;

// Offers the single type ".ufw", which the tests below take for granted in their paths and
// expected requests.
FileOpenPicker firmwarePicker() {
    FileOpenPicker picker;
    picker.FileTypeFilter().push_back(".ufw");
    return picker;
}

TEST(FileOpenPicker, GivesThePickedFileAndOffersTheFilterTypes) {
    TempFolder folder;
    const auto path = folder.Path() / "pad 2.1.ufw";
    TempFolder::Write(path, "image");
    auto dialog = std::make_shared<RecordingFilePicker>();
    FilePickerBackendScope scope(dialog);
    dialog->Pick(path);
    // Answers are used up in the order queued: the first request gets the path, the second the
    // cancel.
    dialog->Cancel();

    const auto picker = firmwarePicker();
    const auto file = picker.PickSingleFileAsync().Get();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Path(), path);
    EXPECT_EQ(file->Name(), "pad 2.1.ufw");
    EXPECT_EQ(file->FileType(), ".ufw");
    EXPECT_EQ(picker.PickSingleFileAsync().Get(), nullptr);
    // The cancelled request is recorded too, hence two equal entries.
    EXPECT_EQ(dialog->Requests(), (std::vector<std::vector<std::string>>{{".ufw"}, {".ufw"}}));
}

// The type is the last extension, compared without regard to case: "PAD.Ufw" counts, while
// "pad.ufw.bin" is a .bin file. A file called just ".ufw" has no extension at all. The folder has
// a fitting name and is still refused.
TEST(FileOpenPicker, OnlyAnExistingFileOfAnOfferedTypeCounts) {
    enum class Made { File, Folder, Nothing };
    struct Case {
        const char* name;
        Made made;
        bool picked;
        const char* line;  // what the picker logs when it refuses the choice
    } cases[] = {
        {"pad.ufw", Made::File, true, nullptr},
        {"PAD.Ufw", Made::File, true, nullptr},
        {"pad.bin", Made::File, false, "is not of an offered type"},
        {"pad.ufw.bin", Made::File, false, "is not of an offered type"},
        {"ufw", Made::File, false, "is not of an offered type"},
        {".ufw", Made::File, false, "is not of an offered type"},
        {"gone.ufw", Made::Nothing, false, "is not an existing file"},
        {"folder.ufw", Made::Folder, false, "is not an existing file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto path = folder.Path() / c.name;
        // Made::Nothing creates neither, so the dialog names a path that is not there.
        if (c.made == Made::File) TempFolder::Write(path, "image");
        if (c.made == Made::Folder) std::filesystem::create_directory(path);
        auto dialog = std::make_shared<RecordingFilePicker>();
        FilePickerBackendScope scope(dialog);
        dialog->Pick(path);
        Testing::CapturedLog log(LogEventLevel::Debug);

        const auto file = firmwarePicker().PickSingleFileAsync().Get();
        // The capture is closed before its events are read, so that they are complete.
        log.Close();
        const auto events = log.Events();
        if (c.picked) {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->Path(), path);
            // An accepted choice is silent; a refused one leaves a single line at Information
            // level.
            EXPECT_TRUE(events.empty());
        } else {
            EXPECT_EQ(file, nullptr);
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].Level, LogEventLevel::Information);
            EXPECT_THAT(events[0].Message, ::testing::HasSubstr(path.string() + " " + c.line));
        }
    }
}

// A type needs a dot followed by plain characters. One bad entry spoils the whole list, as ".ufw"
// together with "*" shows, and an empty list is refused as well.
TEST(FileOpenPicker, AFilterWithoutPlainTypesFailsBeforeAnyDialog) {
    const std::vector<std::vector<std::string>> filters = {{}, {"ufw"}, {"."}, {".ufw", "*"}, {".u fw"}, {".ufw|*.sh"}};
    for (const auto& filter : filters) {
        SCOPED_TRACE(testing::PrintToString(filter));
        auto dialog = std::make_shared<RecordingFilePicker>();
        FilePickerBackendScope scope(dialog);
        FileOpenPicker picker;
        picker.FileTypeFilter() = filter;
        EXPECT_THROW(picker.PickSingleFileAsync().Get(), std::invalid_argument);
        // No request recorded means that the filter was checked before the backend was called.
        EXPECT_TRUE(dialog->Requests().empty());
    }
}

TEST(FileOpenPicker, TheAnswerWaitsForTheDialogAndCarriesItsFailure) {
    auto dialog = std::make_shared<RecordingFilePicker>();
    FilePickerBackendScope scope(dialog);
    // Keeps the dialog unanswered until the test completes it by hand, so the pending state can be
    // seen first.
    const auto open = dialog->Hold();
    const auto picking = firmwarePicker().PickSingleFileAsync();
    EXPECT_FALSE(picking.IsCompleted());
    // The backend's exception must reach the caller as it is, not turn into "nothing picked".
    open.SetException(std::make_exception_ptr(std::runtime_error("the dialog broke")));
    EXPECT_THROW(picking.Get(), std::runtime_error);
}

}  // namespace
}  // namespace Dravin::Platform::Storage
