/*
 * Builds small ZIP archives in a temporary folder, unpacks them through WebView2Helper and checks
 * the files, permission bits and error messages that come out. Most unpacking goes through
 * Extract, which wraps ExtractCabFileAsync and turns an exception into text; that call drops the
 * archive's top folder. ExtractZipFile is called directly and keeps the entries' whole paths
 * beneath a named folder in Local(). Each operation is waited for with Get(), so its files can be
 * inspected on the next line.
 */
#include "RuntimeFixture.h"
#include "ZipFixture.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace Dravin::Testing {
namespace {

using ::testing::HasSubstr;

class ZipExtractionTest : public RuntimeFixture {
protected:
    // Unpacks an archive of `entries` into a fresh folder; the failure's message, or empty.
    std::string Extract(const std::vector<ZipEntry>& entries) {
        archive_ = folder_.Path() / "test.zip";
        TempFolder::Write(archive_, MakeZip(entries));
        // A test may call this repeatedly, so what the previous archive left must go first or the
        // checks for absent files would see it. Removing a folder that isn't there yet is no
        // error.
        std::filesystem::remove_all(destination_);
        std::filesystem::create_directories(destination_);
        try {
            WebView2Helper::ExtractCabFileAsync(archive_, destination_).Get();
        } catch (const std::exception& failure) {
            // Only the text survives, so a test that cares about the exception's type calls
            // WebView2Helper itself.
            return failure.what();
        }
        return {};
    }

    static mode_t Mode(const std::filesystem::path& file) {
        // Zeroed because lstat's result is ignored: a missing file then yields mode 0, which fails
        // the comparisons below. Unlike stat, lstat reports on a link itself and not on its
        // target.
        struct stat info {};
        ::lstat(file.c_str(), &info);
        return info.st_mode;
    }

    std::filesystem::path archive_;
    std::filesystem::path destination_ = folder_.Path() / "out";
};

TEST_F(ZipExtractionTest, EntriesLoseTheTopFolderAndKeepTheirExecutableBit) {
    // Comparing with "" rather than testing for emptiness prints the failure's message when
    // unpacking goes wrong. The second entry has backslashes as separators and no recorded mode.
    ASSERT_EQ(Extract({{"top/a/b.txt", "deep", S_IFREG | 0600},
                       {"top\\win\\c.txt", "backslashes", std::nullopt},
                       {"top/a/", "", S_IFDIR | 0755},
                       {"top/bin/tool", "run me", S_IFREG | 04755}}),
              "");
    EXPECT_EQ(TempFolder::ReadAll(destination_ / "a" / "b.txt"), "deep");
    EXPECT_EQ(TempFolder::ReadAll(destination_ / "win" / "c.txt"), "backslashes");
    // The mask 07777 keeps the setuid, setgid and sticky bits in the comparison, so a recorded
    // 04755 that was copied as it stands would fail here.
    EXPECT_EQ(Mode(destination_ / "bin" / "tool") & 07777, 0755u) << "executable, never setuid";
    // Recorded as 0600 but expected as 0644: the archive's permission bits are not copied, only
    // whether the file is executable.
    EXPECT_EQ(Mode(destination_ / "a" / "b.txt") & 07777, 0644u);
    EXPECT_FALSE(std::filesystem::exists(destination_ / "top"));
}

TEST_F(ZipExtractionTest, UnsafeOrMisplacedEntriesStopTheUnpacking) {
    struct Case {
        const char* name;
        ZipEntry entry;
        std::string failure;
    };
    // The link's content is its target, which is how Unix archivers store links. The entries
    // without a mode have nothing but their name to be refused for.
    const std::vector<Case> cases{
        {"top level file", {"b.txt", "x", std::nullopt}, "lies outside the archive's top folder"},
        {"parent piece", {"top/../x.txt", "x", std::nullopt}, "leaves the folder it is unpacked into"},
        {"deep parent pieces", {"top/a/../../../x.txt", "x", std::nullopt}, "leaves the folder"},
        {"backslash parent", {"top\\..\\..\\x.txt", "x", std::nullopt}, "leaves the folder"},
        {"dot piece", {"top/./x.txt", "x", std::nullopt}, "leaves the folder"},
        {"absolute path", {"/etc/x.txt", "x", std::nullopt}, "has an absolute path"},
        {"drive letter", {"C:/top/x.txt", "x", std::nullopt}, "has an absolute path"},
        {"link", {"top/link", "/etc/passwd", S_IFLNK | 0777}, "is a link"},
        {"device", {"top/dev", "", S_IFCHR | 0600}, "is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid entry goes first, so the refusal has to come while handling a later entry of an
        // otherwise usable archive.
        const auto failure = Extract({{"top/first.txt", "first", std::nullopt}, c.entry});
        EXPECT_THAT(failure, HasSubstr(c.failure));
        EXPECT_THAT(failure, HasSubstr(c.entry.Name));
        // Where "top/../x.txt" would land: without its top folder it is "../x.txt", and
        // "out/../x.txt" is x.txt beside the destination.
        EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "x.txt"));
        EXPECT_FALSE(std::filesystem::exists(destination_ / "link"));
    }
}

TEST_F(ZipExtractionTest, NothingIsWrittenThroughALinkInTheDestination) {
    const auto elsewhere = MakeFolder("elsewhere");
    std::filesystem::create_directories(Local() / "Unpacked");
    // If the link were followed, the entry "a/x.txt" would be written to elsewhere/x.txt, although
    // its name has no parent piece at all.
    std::filesystem::create_directory_symlink(elsewhere, Local() / "Unpacked" / "a");
    TempFolder::Write(folder_.Path() / "whole.zip", MakeZip({{"a/x.txt", "x", std::nullopt}}));

    EXPECT_THROW(WebView2Helper::ExtractZipFile(folder_.Path() / "whole.zip", "Unpacked").Get(), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "x.txt"));
}

TEST_F(ZipExtractionTest, AWholeArchiveGoesIntoANamedLocalFolder) {
    TempFolder::Write(folder_.Path() / "whole.zip",
                      MakeZip({{"a/x.txt", "x", std::nullopt}, {"y.txt", "y", std::nullopt}}));
    std::filesystem::create_directories(Local() / "Unpacked" / "a");
    // An older file at an entry's path must be replaced, and a folder that already exists must not
    // stop the unpacking.
    TempFolder::Write(Local() / "Unpacked" / "a" / "x.txt", "an older file");
    WebView2Helper::ExtractZipFile(folder_.Path() / "whole.zip", "Unpacked").Get();
    EXPECT_EQ(TempFolder::ReadAll(Local() / "Unpacked" / "a" / "x.txt"), "x");
    EXPECT_EQ(TempFolder::ReadAll(Local() / "Unpacked" / "y.txt"), "y");

    // The target must be a single plain folder name. The archive was unpacked successfully just
    // above, so these failures can only come from the name, and they have their own exception
    // type.
    for (const std::string name : {"", "..", "a/b", "../up"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(WebView2Helper::ExtractZipFile(folder_.Path() / "whole.zip", name).Get(), std::invalid_argument);
    }
}

TEST_F(ZipExtractionTest, AFileThatIsNoArchiveFails) {
    TempFolder::Write(folder_.Path() / "not.zip", "plain text");
    EXPECT_THROW(WebView2Helper::ExtractCabFileAsync(folder_.Path() / "not.zip", destination_).Get(),
                 std::runtime_error);
}

}  // namespace
}  // namespace Dravin::Testing
