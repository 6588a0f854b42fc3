/*
 * Checks how the version of an installed browser is read from the package database instead of from
 * the program. Each test writes a dummy executable and a database into temporary folders, then
 * asks BrowserVersion for the version of the package whose file list names that executable. The
 * answer is the upstream version, or nothing when the database, the owner, the status or the form
 * of the version does not fit.
 */
#include "Platform/Browser/PackageRecord.h"
#include "fixtures/PackageDatabase.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

using Dravin::Platform::Browser::PackageRecord;
using Dravin::Testing::PackageDatabase;
using Dravin::Testing::TempFolder;

namespace {

struct RecordCase {
    const char* name;
    const char* version;
    const char* status;
    // The package's list of files holds the executable.
    bool listed;
    // Empty when BrowserVersion must give no version.
    std::optional<std::string> expected;
};

class PackageRecordCases : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PackageRecordCases, GiveTheInstalledOwnersUpstreamVersionOrNothing) {
    const auto& given = GetParam();
    TempFolder bin;
    const auto executable = bin.Path() / "chromium";
    TempFolder::Write(executable, "#!/bin/sh\n");
    PackageDatabase database;
    // The unlisted variant names a longer path that begins with the executable's and another file
    // of the same name, so neither a match on the prefix nor one on the file name may count as
    // ownership.
    database.Record("chromium", given.version,
                    given.listed ? executable.string() : executable.string() + "-wrapper\n/usr/lib/chromium/chromium",
                    given.status);
    EXPECT_EQ(PackageRecord::BrowserVersion(executable, database.Folder()), given.expected);
}

// An epoch up to the colon and a revision from the hyphen are cut: "2:120.0.6099.224-1" gives
// "120.0.6099.224". What remains must be four numbers, so "1snap1" gives nothing. Of the status,
// the last word decides here: "hold ok installed" counts, "half-installed" does not. The case
// names become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    PackageRecord, PackageRecordCases,
    ::testing::Values(
        RecordCase{"DistributionRevision", "156.0.8078.149-1~deb12u1", "install ok installed", true, "156.0.8078.149"},
        RecordCase{"EpochAndRevision", "2:120.0.6099.224-1", "hold ok installed", true, "120.0.6099.224"},
        RecordCase{"NativePackage", "156.0.8078.149", "install ok installed", true, "156.0.8078.149"},
        RecordCase{"NotFourNumbers", "2:1snap1-0ubuntu2", "install ok installed", true, std::nullopt},
        RecordCase{"OnlyItsConfigurationLeft", "156.0.8078.149-1", "deinstall ok config-files", true, std::nullopt},
        RecordCase{"HalfInstalled", "156.0.8078.149-1", "install reinstreq half-installed", true, std::nullopt},
        RecordCase{"AnotherPackagesFile", "156.0.8078.149-1", "install ok installed", false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackageRecord, WithoutADatabaseThereIsNoVersion) {
    TempFolder bin;
    TempFolder::Write(bin.Path() / "chromium", "#!/bin/sh\n");
    const TempFolder empty;
    // The "dpkg" folder was never created; a database that is absent gives an empty result, not an
    // exception.
    EXPECT_EQ(PackageRecord::BrowserVersion(bin.Path() / "chromium", empty.Path() / "dpkg"), std::nullopt);
}

// PATH may lead to the browser through a linked folder (/bin to /usr/bin); the list names
// the file where the package put it.
TEST(PackageRecord, AnExecutableReachedThroughALinkIsFoundWhereThePackagePutIt) {
    TempFolder root;
    std::filesystem::create_directories(root.Path() / "usr" / "bin");
    const auto installed = root.Path() / "usr" / "bin" / "chromium";
    TempFolder::Write(installed, "#!/bin/sh\n");
    std::filesystem::create_directory_symlink(root.Path() / "usr" / "bin", root.Path() / "bin");
    PackageDatabase database;
    database.Record("chromium", "156.0.8078.149-1~deb12u1", installed.string());
    // The path asked for differs from the listed one as text, so it matches only once the folder
    // link is resolved.
    EXPECT_EQ(PackageRecord::BrowserVersion(root.Path() / "bin" / "chromium", database.Folder()), "156.0.8078.149");
}

}  // namespace
