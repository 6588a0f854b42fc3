#include "Platform/Browser/BrowserRuntime.h"
#include "Platform/Browser/BrowserRuntimeVersionCache.h"
#include "fixtures/PackageDatabase.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using Dravin::Platform::Browser::BrowserRuntime;
using Dravin::Platform::Browser::BrowserRuntimeVersionCache;
using Dravin::Testing::PackageDatabase;
using Dravin::Testing::TempFolder;

namespace {

const Dravin::Testing::LocalDataFolder localFolder;

// A browser stand-in that prints `version`, `seconds` after it was asked, and counts how
// often it was asked.
class VersionPrinter {
public:
    // Print uses the two paths, which is possible because the members are initialised before this
    // body runs.
    explicit VersionPrinter(const std::string& version, int seconds = 0) : seconds_(seconds) { Print(version); }

    void Print(const std::string& version) const {
        // The script adds a line to the record before it sleeps, so even a start that is given up
        // early is counted.
        TempFolder::Write(executable_, "#!/bin/sh\necho asked >> \"" + runs_.string() + "\"\nsleep " +
                                           std::to_string(seconds_) + "\necho \"Chromium " + version +
                                           " built on Debian\"\n");
        ::chmod(executable_.c_str(), 0755);
    }
    // Counts the lines the script has appended, one per start.
    int Runs() const {
        const auto text = TempFolder::ReadAll(runs_);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    const std::filesystem::path& Executable() const { return executable_; }

private:
    int seconds_;
    // Must stay above the two paths, since members are initialised in the order of declaration and
    // both paths are built from this folder.
    TempFolder folder_;
    std::filesystem::path executable_ = folder_.Path() / "chromium";
    std::filesystem::path runs_ = folder_.Path() / "runs";
};

std::filesystem::path versionFile() { return localFolder.Path() / BrowserRuntimeVersionCache::FileName; }

TEST(BrowserRuntimeVersionCache, TheBrowserIsAskedOncePerStateOfItsFile) {
    VersionPrinter browser("156.0.8078.149");
    EXPECT_EQ(BrowserRuntime::Version(browser.Executable()), "156.0.8078.149");
    EXPECT_EQ(BrowserRuntime::Version(browser.Executable()), "156.0.8078.149");
    EXPECT_EQ(browser.Runs(), 1);

    // Same size, same inode: only the file's times tell the update.
    browser.Print("157.0.8078.149");
    EXPECT_EQ(BrowserRuntime::Version(browser.Executable()), "157.0.8078.149");
    EXPECT_EQ(BrowserRuntime::Version(browser.Executable()), "157.0.8078.149");
    EXPECT_EQ(browser.Runs(), 2);
}

// A busy machine is slow to start even a browser that only tells its version.
TEST(BrowserRuntimeVersionCache, ABrowserThatTakesItsTimeToAnswerIsWaitedFor) {
    // The twelve seconds must stay below the time for which BrowserRuntime waits.
    VersionPrinter browser("156.0.8078.149", 12);
    EXPECT_EQ(BrowserRuntime::Version(browser.Executable()), "156.0.8078.149");
}

// The distribution's record of the browser's package answers without a browser start, and
// is kept like an answer of the browser's.
TEST(BrowserRuntimeVersionCache, ThePackagesRecordAnswersWithoutAskingTheBrowserAndIsKept) {
    // The script would print another version than the package record, so the answer shows which of
    // the two was used.
    VersionPrinter browser("157.0.1.2");
    Dravin::Testing::PackageDatabase database;
    // The Debian revision after the hyphen is not part of the version: only 156.0.8078.149 is
    // expected back.
    database.Record("chromium", "156.0.8078.149-1~deb12u1", browser.Executable().string());
    EXPECT_EQ(BrowserRuntime::Version(browser.Executable(), database.Folder()), "156.0.8078.149");
    const TempFolder noDatabase;
    // This folder holds no records, so the version can only come from what the first call stored.
    EXPECT_EQ(BrowserRuntime::Version(browser.Executable(), noDatabase.Path()), "156.0.8078.149");
    EXPECT_EQ(browser.Runs(), 0);

    // A record that gives no version leaves the question to the browser.
    VersionPrinter other("158.0.1.2");
    // With the epoch "2:" and the revision taken away, "1snap1" is left, which is not four
    // numbers.
    database.Record("chromium", "2:1snap1-0ubuntu2", other.Executable().string());
    EXPECT_EQ(BrowserRuntime::Version(other.Executable(), database.Folder()), "158.0.1.2");
    EXPECT_EQ(other.Runs(), 1);
}

// Without a record to read the browser is asked, once: its answer is kept as well.
TEST(BrowserRuntimeVersionCache, WithoutAReadableRecordTheBrowserIsAskedOnce) {
    using Spoil = void (*)(PackageDatabase & database, const std::string& executable);
    // A directory under the name of the file cannot be read as one even by root, whom withdrawn
    // permissions would not stop.
    const std::vector<std::pair<const char*, Spoil>> cases{
        {"no database",
         [](PackageDatabase& database, const std::string&) { std::filesystem::remove_all(database.Folder()); }},
        {"status unreadable",
         [](PackageDatabase& database, const std::string& executable) {
             database.Record("chromium", "156.0.8078.149-1", executable);
             std::filesystem::remove(database.Folder() / "status");
             std::filesystem::create_directory(database.Folder() / "status");
         }},
        {"list unreadable",
         [](PackageDatabase& database, const std::string& executable) {
             database.Record("chromium", "156.0.8078.149-1", executable);
             std::filesystem::remove(database.Folder() / "info" / "chromium.list");
             std::filesystem::create_directory(database.Folder() / "info" / "chromium.list");
         }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        VersionPrinter browser("157.0.1.2");
        PackageDatabase database;
        spoil(database, browser.Executable().string());
        EXPECT_EQ(BrowserRuntime::Version(browser.Executable(), database.Folder()), "157.0.1.2");
        EXPECT_EQ(BrowserRuntime::Version(browser.Executable(), database.Folder()), "157.0.1.2");
        EXPECT_EQ(browser.Runs(), 1);
    }
}

TEST(BrowserRuntimeVersionCache, AFileThatIsNotOursIsIgnoredAndReplaced) {
    VersionPrinter browser("156.0.8078.149");
    const BrowserRuntimeVersionCache cache(versionFile());
    cache.Store(browser.Executable(), "156.0.8078.149");
    // Starts from an entry the cache wrote itself, so the altered ones below keep its real layout.
    auto recorded = nlohmann::json::parse(TempFolder::ReadAll(versionFile()));
    const std::string key = browser.Executable().string();
    // Changes nothing but the version in a copy of the good entry; a refusal then has to come from
    // the version and not from the other fields.
    auto withVersion = [&](nlohmann::json version) {
        auto changed = recorded;
        changed[key]["Version"] = std::move(version);
        return changed.dump();
    };
    // In turn: an empty file, JSON cut short, an array where an object belongs, a plain text as
    // entry, a version with further text behind it, a number, and an overlong run of digits.
    for (const std::string& content :
         {std::string(""), std::string("{\"truncated"), std::string("[\"156.0.8078.149\"]"),
          nlohmann::json{{key, "156.0.8078.149"}}.dump(), withVersion("156.0; rm -rf /"), withVersion(156),
          withVersion(std::string(1000, '1'))}) {
        SCOPED_TRACE(content);
        TempFolder::Write(versionFile(), content);
        const int before = browser.Runs();
        // Has to come before the call to Version, which replaces the file with a good one.
        EXPECT_FALSE(cache.Lookup(browser.Executable()));
        EXPECT_EQ(BrowserRuntime::Version(browser.Executable()), "156.0.8078.149");
        EXPECT_EQ(browser.Runs(), before + 1);
        EXPECT_EQ(cache.Lookup(browser.Executable()), "156.0.8078.149") << "rewritten";
    }
}

TEST(BrowserRuntimeVersionCache, EachExecutableKeepsItsOwnEntry) {
    TempFolder folder;
    const BrowserRuntimeVersionCache cache(folder.Path() / "versions.json");
    VersionPrinter system("156.0.8078.149");
    VersionPrinter fixed("120.0.6099.71");
    cache.Store(system.Executable(), "156.0.8078.149");
    cache.Store(fixed.Executable(), "120.0.6099.71");
    // Ignored: the entry stored just before stays, as the lookup of the same executable shows.
    cache.Store(fixed.Executable(), "not a version");
    EXPECT_EQ(cache.Lookup(system.Executable()), "156.0.8078.149");
    EXPECT_EQ(cache.Lookup(fixed.Executable()), "120.0.6099.71");
    // An executable that does not exist has no entry, and asking for it gives an empty result.
    EXPECT_FALSE(cache.Lookup(folder.Path() / "missing"));
    // Only versions.json may be in the folder after three calls to Store.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "no temporary file left";
}

TEST(BrowserRuntimeVersionCache, AVersionIsFourNumbers) {
    for (const char* version : {"156.0.8078.149", "1.2.3.4"}) {
        EXPECT_TRUE(BrowserRuntimeVersionCache::IsVersion(version)) << version;
    }
    // Too few or too many parts, a letter, a leading blank and an empty part are refused.
    for (const char* other :
         {"", "156.0.8078", "156.0.8078.149.1", "156.0.8078.x", " 156.0.8078.149", "156..8078.149"}) {
        EXPECT_FALSE(BrowserRuntimeVersionCache::IsVersion(other)) << other;
    }
}

}  // namespace
