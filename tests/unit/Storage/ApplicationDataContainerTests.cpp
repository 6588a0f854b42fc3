/*
 * Exercises a settings container that keeps typed values in memory and in one JSON file. Its tests
 * write through one container and then read the file's bytes, or open a second container on the
 * same path, so that memory and disk are checked apart. Others break the surroundings (a blocked
 * folder, an unreadable file, a killed process) and check what survives. For the kill, the program
 * starts itself again with an environment variable set; a static initializer sees the variable and
 * turns that copy into an endless writer before main is reached.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/Log.h"
#include "Platform/Storage/ApplicationDataContainer.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/TempFolder.h"
#include "fixtures/HangLimit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

extern char** environ;

namespace Dravin::Platform::Storage {
namespace {

using Architecture::Basic::ArgumentException;
using Testing::HangLimit;
using ::testing::HasSubstr;
using Testing::TempFolder;

// Its value is the path of the settings file to write. Its mere presence turns the program into
// the writer, so it must not be set for an ordinary test run.
constexpr const char* WriterVariable = "DRAVIN_TEST_SETTINGS_WRITER";

// The text can be checked from its own tail: round 27 gives 40000 times 'b' and then ":27", since
// 27 % 26 is 1. A mix of two rounds would not match. The length stays below the container's limit
// of 65536 bytes.
std::string writerValue(long round) {
    return std::string(40000, static_cast<char>('a' + round % 26)) + ":" + std::to_string(round);
}

// The child of the crash test: writes until it is killed. Runs before main, so the test
// program does nothing else when started as the writer.
[[maybe_unused]] const bool isWriter = [] {
    const char* file = std::getenv(WriterVariable);
    // In an ordinary run the variable is absent, and the program goes on to main and the tests.
    if (file == nullptr) return false;
    ApplicationDataContainer settings(file);
    // The loop has no exit, so the initializer does not return in the child and no test runs
    // there. Neighbouring rounds differ in letter and number, which matters because storing an
    // unchanged value writes nothing.
    for (long round = 0;; ++round) settings.Insert("Config", writerValue(round));
}();

// Gives bare names, sorted because a directory iterator promises no order; callers can then
// compare with a fixed list or index into it.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ApplicationDataContainer, ValuesKeepTheirKindAcrossAReopen) {
    TempFolder folder;
    // The folder "nested" does not exist yet, so the first write has to create it.
    const auto file = folder.Path() / "nested" / "LocalSettings.json";
    {
        ApplicationDataContainer settings(file);
        settings.Insert("Text", std::string("\"quoted\" ✓ {braces}"));
        settings.Insert("Integer", std::int64_t{std::numeric_limits<std::int64_t>::min()});
        // A whole number held as a double is the delicate case: if the file said just 2, it would
        // read back as an integer. PropertyValue is a variant, and variants of different
        // alternatives compare unequal, so the check after the reopen would notice.
        settings.Insert("Whole", 2.0);
        settings.Insert("Fraction", 0.1);
        settings.Insert("Flag", true);
        settings.Insert("Gone", std::string("soon"));
        EXPECT_TRUE(settings.Remove("Gone"));
        // The first call took the key away, so the second reports that there was nothing to
        // remove.
        EXPECT_FALSE(settings.Remove("Gone"));
    }
    ApplicationDataContainer reopened(file);
    EXPECT_EQ(reopened.Size(), 5u);
    EXPECT_EQ(reopened.Lookup("Text"), PropertyValue(std::string("\"quoted\" ✓ {braces}")));
    EXPECT_EQ(reopened.Lookup("Integer"), PropertyValue(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(reopened.Lookup("Whole"), PropertyValue(2.0));
    EXPECT_EQ(reopened.Lookup("Fraction"), PropertyValue(0.1));
    EXPECT_EQ(reopened.Lookup("Flag"), PropertyValue(true));
    EXPECT_FALSE(reopened.HasKey("Gone"));

    reopened.Clear();
    // A fresh container has only the file to go by, so this shows that Clear reached the disk and
    // not just the memory of the container.
    EXPECT_EQ(ApplicationDataContainer(file).Size(), 0u);
    // Neither a temporary copy nor a file moved aside as corrupt may be left next to the settings.
    EXPECT_EQ(filesIn(file.parent_path()), std::vector<std::filesystem::path>{"LocalSettings.json"});
}

// The file is stored on one line with its keys falling from k19999 to k0. A single Insert must
// then rewrite it indented, sorted and complete.
TEST(ApplicationDataContainer, AFileOfManyKeysIsWrittenWholeInKeyOrder) {
    TempFolder folder;
    const auto file = folder.Path() / "LocalSettings.json";
    std::string stored = "{";
    std::string expected = "{";
    constexpr int keys = 20'000;
    for (int key = keys - 1; key >= 0; --key) {
        // The first key written is the highest one, and it alone goes without a leading comma.
        stored += (key == keys - 1 ? "\"k" : ",\"k") + std::to_string(key) + "\":" + std::to_string(key);
    }
    TempFolder::Write(file, stored + "}");
    std::vector<std::string> names;
    for (int key = 0; key < keys; ++key) names.push_back("k" + std::to_string(key));
    names.push_back("new");
    // The order is that of text, not of numbers: "k10" comes before "k2", and "new" comes last
    // because 'n' follows 'k'.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        // A size of 1 means that only the opening brace is there, so no comma is due. The number
        // is the name without its 'k': "k17" gives the line "k17": 17, indented by two blanks.
        expected += std::string(expected.size() == 1 ? "\n" : ",\n") + "  \"" + name +
                    "\": " + (name == "new" ? "\"value\"" : name.substr(1));
    }

    ApplicationDataContainer(file).Insert("new", std::string("value"));
    EXPECT_EQ(TempFolder::ReadAll(file), expected + "\n}\n");
}

// An Insert must check key and value before it changes anything. After each refusal both the value
// in memory and the bytes of the file are compared with the state before.
TEST(ApplicationDataContainer, ARefusedValueLeavesContainerAndFileAsTheyWere) {
    TempFolder folder;
    const auto file = folder.Path() / "LocalSettings.json";
    ApplicationDataContainer settings(file);
    settings.Insert("Config", std::string("kept"));
    const std::string before = TempFolder::ReadAll(file);
    struct Case {
        std::string key;
        PropertyValue value;
        const char* why;
    };
    // The two length cases lie exactly one over their limits. `why` is a part of the expected
    // message, so a refusal for another reason fails as well.
    for (const Case& c : {
             Case{"", std::string("x"), "empty key"},
             Case{std::string(ApplicationDataContainer::MaxKeyLength + 1, 'k'), std::string("x"), "keys hold at most"},
             Case{"Config", std::string(ApplicationDataContainer::MaxValueBytes + 1, 'v'), "more than the 65536"},
             Case{"Config", std::numeric_limits<double>::quiet_NaN(), "must be finite"},
             Case{"Config", std::numeric_limits<double>::infinity(), "must be finite"},
         }) {
        SCOPED_TRACE(c.why);
        try {
            settings.Insert(c.key, c.value);
            // Reached only when Insert did not throw. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentException& refusal) {
            EXPECT_THAT(refusal.what(), HasSubstr(c.why));
        }
        EXPECT_EQ(settings.Lookup("Config"), PropertyValue(std::string("kept")));
        EXPECT_EQ(TempFolder::ReadAll(file), before);
    }
    // The largest text still fits.
    settings.Insert("Config", std::string(ApplicationDataContainer::MaxValueBytes, 'v'));
}

TEST(ApplicationDataContainer, AFailedWriteReportsItAndKeepsTheOldValue) {
    TempFolder folder;
    const auto file = folder.Path() / "blocked" / "LocalSettings.json";
    ApplicationDataContainer settings(file);
    settings.Insert("Theme", std::string("dark"));
    // With a plain file in the folder's place, the folder can neither be used nor created again.
    // This stops root too, which permission bits would not.
    std::filesystem::remove_all(folder.Path() / "blocked");
    TempFolder::Write(folder.Path() / "blocked", "a file where the folder was");

    EXPECT_THROW(settings.Insert("Theme", std::string("light")), std::system_error);
    // The new value may only count once it is on disk; otherwise the container would show "light"
    // while nothing had stored it.
    EXPECT_EQ(settings.Lookup("Theme"), PropertyValue(std::string("dark")));
}

TEST(ApplicationDataContainer, StoringTheValueItHoldsWritesNothing) {
    TempFolder folder;
    const auto file = folder.Path() / "LocalSettings.json";
    ApplicationDataContainer settings(file);
    settings.Insert("vueAppPath", std::string("/opt/web"));
    // This text serves as a tripwire: it is put there behind the container's back, and any write
    // by the container would replace it.
    TempFolder::Write(file, "not rewritten");

    settings.Insert("vueAppPath", std::string("/opt/web"));
    EXPECT_EQ(TempFolder::ReadAll(file), "not rewritten");
    // A changed value writes the file anew from memory, so the foreign text goes and a second
    // container can read the result.
    settings.Insert("vueAppPath", std::string("/opt/web2"));
    EXPECT_EQ(ApplicationDataContainer(file).Lookup("vueAppPath"), PropertyValue(std::string("/opt/web2")));
}

TEST(ApplicationDataContainer, AWriteThatCannotReplaceTheFileLeavesNoTemporaryCopy) {
    TempFolder folder;
    const auto file = folder.Path() / "LocalSettings.json";
    ApplicationDataContainer settings(file);
    // This makes the container read while the path is still free. Later the folder can then
    // disturb only the write.
    EXPECT_FALSE(settings.Lookup("vueAppPath"));
    // A folder where the file belongs, once it was read: the temporary copy is written but
    // cannot take its place.
    std::filesystem::create_directories(file / "in-the-way");

    EXPECT_THROW(settings.Insert("vueAppPath", std::string("/opt/web")), std::system_error);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "LocalSettings.json.tmp"));
    // The failed write must not have cleared away what stood in its place, contents included.
    EXPECT_TRUE(std::filesystem::is_directory(file / "in-the-way"));
}

TEST(ApplicationDataContainer, AnUnusableFileIsMovedAsideAndTheDefaultsApply) {
    Testing::CapturedLog captured(Architecture::Logger::LogEventLevel::Debug);
    // In turn: no content, text cut off in the middle, an array instead of an object, a nested
    // object, a null, and 2^64 - 1, which is above the largest std::int64_t.
    for (const std::string content : {"", "{\"Theme\": \"li", "[\"Theme\"]", R"({"Theme":{"nested":1}})",
                                      R"({"Theme":null})", R"({"Big":18446744073709551615})"}) {
        SCOPED_TRACE(content);
        TempFolder folder;
        const auto file = folder.Path() / "LocalSettings.json";
        TempFolder::Write(file, content);
        // One log capture serves all rounds, so the count before this round is needed to tell its
        // one new event from the earlier ones.
        const auto logged = captured.Events().size();

        ApplicationDataContainer settings(file);
        EXPECT_EQ(settings.Size(), 0u);
        const auto files = filesIn(folder.Path());
        // Fatal on failure because files[0] is read next. One entry also means that the old name
        // is free again: the file was moved, not copied.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_THAT(files[0].string(), ::testing::StartsWith("LocalSettings.json.corrupt-"));
        EXPECT_EQ(TempFolder::ReadAll(folder.Path() / files[0]), content) << "nothing of the old file is lost";
        const auto events = captured.Events();
        ASSERT_EQ(events.size(), logged + 1);
        EXPECT_EQ(events.back().Level, Architecture::Logger::LogEventLevel::Warning);
        EXPECT_THAT(events.back().Message, HasSubstr("the defaults apply"));

        // The container must stay usable after the move, with the next write creating a readable
        // file under the usual name.
        settings.Insert("Theme", std::string("light"));
        EXPECT_EQ(ApplicationDataContainer(file).Lookup("Theme"), PropertyValue(std::string("light")));
    }
    Architecture::Logger::Log::CloseAndFlush();
}

// Four threads with 25 keys each, from "k0-0" to "k3-24", make 100 distinct keys. A write that
// overwrote another thread's change would leave fewer in the file.
TEST(ApplicationDataContainer, WritesFromManyThreadsAllArrive) {
    TempFolder folder;
    const auto file = folder.Path() / "LocalSettings.json";
    {
        ApplicationDataContainer settings(file);
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            // `t` is captured by value because the loop changes it while the threads run; the
            // container is shared by reference.
            writers.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i)
                    settings.Insert("k" + std::to_string(t) + "-" + std::to_string(i), std::int64_t{i});
            });
        }
        // The threads use `settings`, so they must end before the block destroys it.
        for (auto& writer : writers) writer.join();
    }
    EXPECT_EQ(ApplicationDataContainer(file).Size(), 100u);
}

TEST(ApplicationDataContainer, AProcessKilledWhileWritingLeavesAWholeFile) {
    TempFolder folder;
    const auto file = folder.Path() / "LocalSettings.json";
    // Different delays let the kill fall at different moments of the writing. The file stays from
    // round to round, so from the second one on the wait below ends at once and the delay counts
    // from about the start of the child.
    for (const int killAfterMs : {5, 40, 90}) {
        SCOPED_TRACE(killAfterMs);
        std::string variable = WriterVariable;
        variable.append("=").append(file.string());
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
        // The array holds pointers, not copies, so `variable` must live until the spawn. The null
        // entry after it ends the list.
        environment.push_back(const_cast<char*>(variable.c_str()));
        environment.push_back(nullptr);
        // This path names the running program itself, so the child is the same test binary. An
        // array is used because argv wants writable characters.
        char program[] = "/proc/self/exe";
        char* argv[] = {program, nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, program, nullptr, nullptr, argv, environment.data()), 0);

        const auto deadline = std::chrono::steady_clock::now() + HangLimit;
        while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        ::kill(child, SIGKILL);
        // Waiting reaps the child and makes sure that it no longer writes when the file is read. A
        // normal exit would mean that the kill tested nothing.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        ApplicationDataContainer reread(file);
        const auto value = reread.Lookup("Config");
        ASSERT_TRUE(value.has_value());
        const auto& text = std::get<std::string>(*value);
        const auto colon = text.find(':');
        ASSERT_EQ(colon, 40000u);
        // The round after the colon is enough to rebuild the whole text: a tail of ":27" must
        // follow 40000 times 'b'. Any round will do, as long as the value is complete.
        EXPECT_EQ(text, writerValue(std::stol(text.substr(colon + 1))));
        // Had the container found a broken file, it would have moved it aside under such a name. A
        // leftover temporary copy is accepted here, since a killed writer cannot tidy up.
        for (const auto& name : filesIn(folder.Path()))
            EXPECT_THAT(name.string(), ::testing::Not(HasSubstr("corrupt")));
    }
}

}  // namespace
}  // namespace Dravin::Platform::Storage
