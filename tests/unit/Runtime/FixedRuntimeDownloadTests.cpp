/*
 * Runs the fixed runtime's download, digest check and unpacking against a local HTTP server and a
 * small zip built in memory. A test serves a reply, points the configuration at it with
 * Configure(), and calls Download(), which blocks until the result is there and collects the
 * progress reports on the way. The tests then compare the returned folder, the reports, the log
 * lines and what is left on disk. Good archives, reuse of earlier results and failures at each
 * stage are covered.
 */
#include "LocalHttpServer.h"
#include "RuntimeFixture.h"
#include "ZipFixture.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace Dravin::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class FixedRuntimeDownloadTest : public RuntimeFixture {
protected:
    // The modes stored with the entries matter: ExecutableBitsAreKept expects to find 0755 and
    // 0644 again on the unpacked files. The archive must be built before it is served and hashed.
    FixedRuntimeDownloadTest() {
        archive_ = MakeZip({{"Runtime/", "", S_IFDIR | 0755},
                            {"Runtime/chromium", "#!/bin/sh\necho 137.0.3296.93\n", S_IFREG | 0755},
                            {"Runtime/locales/en-US.pak", std::string(20000, 'p'), S_IFREG | 0644}});
        server_.Serve("/runtime.zip", {200, archive_});
        Configure("/runtime.zip", Sha256Hex(archive_));
    }

    // May be called again within a test to switch to another archive. Both values are set before
    // InstallHooks() runs.
    void Configure(const std::string& path, std::string sha256) {
        downloadAddress_ = server_.Url(path);
        downloadSha256_ = std::move(sha256);
        InstallHooks();
    }

    // What the download gave, with every report it made.
    std::optional<std::string> Download() {
        {
            std::lock_guard lock(reportsMutex_);
            // Dropping the earlier reports lets a test that downloads twice look at the second
            // call alone.
            reports_.clear();
        }
        return WebView2Helper::DownloadAndExtractFixedRuntimeAsync([this](const DownloadProgress& progress) {
                   std::lock_guard lock(reportsMutex_);
                   reports_.push_back(progress);
               })
            .Get();
    }

    // Reads the reports without taking the lock, so call it only once Download() has returned.
    std::vector<std::string> Statuses() const {
        std::vector<std::string> statuses;
        for (const auto& report : reports_) statuses.push_back(report.Status);
        return statuses;
    }

    // What lies in FixedRuntime, by name.
    std::vector<std::string> Left() const {
        std::vector<std::string> names;
        // With an error code, a missing folder gives an empty listing instead of an exception, so
        // a failure before the folder was created also counts as nothing left. The sort below is
        // needed because directory order is unspecified.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(FixedFolder(), ignored)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    LocalHttpServer server_;
    std::string archive_;
    std::mutex reportsMutex_;
    std::vector<DownloadProgress> reports_;
};

TEST_F(FixedRuntimeDownloadTest, AGoodArchiveIsDownloadedCheckedAndUnpacked) {
    const auto installed = Download();

    ASSERT_EQ(installed, RuntimeFolder().string());
    EXPECT_EQ(TempFolder::ReadAll(RuntimeFolder() / "chromium"), "#!/bin/sh\necho 137.0.3296.93\n");
    EXPECT_EQ(std::filesystem::file_size(RuntimeFolder() / "locales" / "en-US.pak"), 20000u);
    EXPECT_EQ(TempFolder::ReadAll(Archive()), archive_) << "the archive is kept";
    EXPECT_THAT(Left(), ElementsAre(std::string(WebView2Helper::FixedRuntimeVersionFolderName),
                                    std::string(WebView2Helper::FixedRuntimeArchiveName)));

    const auto statuses = Statuses();
    // At least five: the start, one or more progress reports, the end of the download, the
    // unpacking and the completion.
    ASSERT_GE(statuses.size(), 5u);
    EXPECT_EQ(statuses.front(), "开始下载 WebView2 Runtime...");
    EXPECT_THAT(statuses, Contains("下载完成，开始解压..."));
    EXPECT_THAT(statuses, Contains("正在解压文件..."));
    EXPECT_EQ(statuses.back(), "安装完成！");
    // Each copied block of at most 8192 bytes is reported with count * 50 / length.
    std::int64_t last = 0;
    for (const auto& report : reports_) {
        // Reports of a change of stage carry no total and are left out of the arithmetic. The
        // download fills only the first half of the scale: for an archive of 20000 bytes, a first
        // block of 8192 would give 8192 * 50 / 20000 = 20 percent, rounded down.
        if (report.TotalBytes == 0) continue;
        EXPECT_EQ(report.TotalBytes, static_cast<std::int64_t>(archive_.size()));
        EXPECT_GT(report.DownloadedBytes, last);
        EXPECT_LE(report.DownloadedBytes - last, 8192);
        EXPECT_EQ(report.ProgressPercentage, report.DownloadedBytes * 50 / report.TotalBytes);
        EXPECT_EQ(report.Status, "下载中... " + std::to_string(report.ProgressPercentage) + "%");
        last = report.DownloadedBytes;
    }
    // The last block must bring the count to the full length, so a missing final report fails
    // here.
    EXPECT_EQ(last, static_cast<std::int64_t>(archive_.size()));
    EXPECT_THAT(Lines(), HasSubstr("WebView2 Runtime 解压完成: " + RuntimeFolder().string()));
}

TEST_F(FixedRuntimeDownloadTest, ExecutableBitsAreKept) {
    ASSERT_TRUE(Download());
    const auto mode = [](const std::filesystem::path& file) {
        struct stat info {};
        ::stat(file.c_str(), &info);
        // The mask drops the file type and keeps the permission bits. If stat fails, the zeroed
        // struct yields 0, which matches neither expected mode.
        return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(RuntimeFolder() / "chromium"), 0755u);
    EXPECT_EQ(mode(RuntimeFolder() / "locales" / "en-US.pak"), 0644u);
}

TEST_F(FixedRuntimeDownloadTest, ALaterCallUsesWhatIsThere) {
    ASSERT_TRUE(Download());
    // Taken after the first download, so that the comparison at the end shows that neither later
    // call reached the server.
    const int requests = server_.Requests();
    EXPECT_EQ(Download(), RuntimeFolder().string());
    EXPECT_THAT(Statuses(), ElementsAre("Runtime 已存在，无需下载"));

    // Only the unpacked folder goes and the archive stays, which forces the middle path: no
    // download, but a new unpacking.
    std::filesystem::remove_all(RuntimeFolder());
    EXPECT_EQ(Download(), RuntimeFolder().string());
    EXPECT_EQ(Statuses().front(), "CAB 文件已存在，开始解压...");
    EXPECT_EQ(server_.Requests(), requests) << "a checked archive is not downloaded again";
    EXPECT_TRUE(std::filesystem::exists(RuntimeFolder() / "chromium"));
}

TEST_F(FixedRuntimeDownloadTest, AnArchiveThatNoLongerMatchesIsDownloadedAgain) {
    std::filesystem::create_directories(FixedFolder());
    // The content cannot match the configured digest, so the file's mere presence must not be
    // enough. Exactly one request shows that it was replaced by a download.
    TempFolder::Write(Archive(), "left from another version");
    EXPECT_EQ(Download(), RuntimeFolder().string());
    EXPECT_EQ(server_.Requests(), 1);
    EXPECT_EQ(TempFolder::ReadAll(Archive()), archive_);
}

TEST_F(FixedRuntimeDownloadTest, WithoutALengthNoProgressIsReported) {
    // The false makes the server leave out the length. Without it no percentage can be worked out,
    // so only the stage reports remain, with all their numbers at zero.
    server_.Serve("/unsized.zip", {200, archive_, false});
    Configure("/unsized.zip", Sha256Hex(archive_));
    ASSERT_TRUE(Download());
    for (const auto& report : reports_) {
        EXPECT_EQ(report.TotalBytes, 0);
        EXPECT_EQ(report.DownloadedBytes, 0);
        EXPECT_EQ(report.ProgressPercentage, 0);
    }
}

TEST_F(FixedRuntimeDownloadTest, AFailedDownloadLeavesNothingBehind) {
    struct Case {
        const char* name;
        LocalHttpServer::Reply reply;
        std::string sha256;  // empty: the reply's own
        std::string failure;
        bool configured;  // the page then blames the network, not the build
    };
    // Each case breaks one thing and keeps the rest valid, so the expected message names the stage
    // that failed. The 404 reply, for example, is configured with the correct digest of its body,
    // and the wrong digest is still 64 hexadecimal digits.
    const std::vector<Case> cases{
        {"not found", {404, "gone"}, "", "answered HTTP 404", true},
        {"wrong digest", {200, archive_}, std::string(64, 'a'), "does not match its configured SHA-256", true},
        {"truncated transfer", {200, archive_, true, archive_.size() / 2}, "", "the runtime download failed", true},
        {"no digest configured", {200, archive_}, "-", "no SHA-256 is configured", false},
        {"malformed digest", {200, archive_}, "abc", "not 64 hexadecimal digits", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before may have left, since an archive or folder already present
        // could be used in place of the download.
        std::filesystem::remove_all(FixedFolder());
        server_.Serve("/case.zip", c.reply);
        // A dash stands for no digest at all, because an empty string already means the digest of
        // the reply's body. For the truncated transfer that is the digest of the whole body, not
        // of the half that is sent.
        Configure("/case.zip", c.sha256 == "-" ? std::string() : c.sha256.empty() ? Sha256Hex(c.reply.Body) : c.sha256);

        EXPECT_EQ(WebView2Helper::IsFixedRuntimeDownloadConfigured(), c.configured);
        EXPECT_EQ(Download(), std::nullopt);
        ASSERT_FALSE(reports_.empty());
        EXPECT_THAT(reports_.back().Status, StartsWith("失败: "));
        EXPECT_THAT(reports_.back().Status, HasSubstr(c.failure));
        EXPECT_EQ(reports_.back().ProgressPercentage, 0);
        EXPECT_THAT(Lines(), HasSubstr("下载解压固定版本 WebView2 Runtime 失败: "));
        EXPECT_THAT(Left(), IsEmpty()) << "no partial archive or folder a later attempt would take as valid";
    }
    // Still runs under the last case's malformed digest, so installing has to report failure too,
    // here with an empty callback.
    EXPECT_FALSE(WebView2Helper::DownloadAndInstallWebView2RuntimeAsync({}).Get());
}

TEST_F(FixedRuntimeDownloadTest, TheAddressIsNotLogged) {
    server_.Serve("/secret-token/runtime.zip", {404, ""});
    Configure("/secret-token/runtime.zip", std::string(64, '0'));
    // A failed download is used because failures write to the log, where the address could slip in
    // with the message.
    EXPECT_EQ(Download(), std::nullopt);
    EXPECT_THAT(Lines(), ::testing::Not(HasSubstr("secret-token")));
}

TEST_F(FixedRuntimeDownloadTest, AnArchiveThatCannotBeUnpackedLeavesNoRuntimeFolder) {
    // The second name climbs out of Runtime and then one level above the folder being unpacked
    // into. The harmless entry comes first, so there can be something to clean up when the bad one
    // is refused. The digest is correct, so the download itself passes.
    const auto escaping = MakeZip({{"Runtime/chromium", "#!/bin/sh\n", S_IFREG | 0755},
                                   {"Runtime/../../outside.txt", "escaped", S_IFREG | 0644}});
    server_.Serve("/escaping.zip", {200, escaping});
    Configure("/escaping.zip", Sha256Hex(escaping));

    EXPECT_EQ(Download(), std::nullopt);
    EXPECT_THAT(reports_.back().Status, HasSubstr("leaves the folder it is unpacked into"));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "outside.txt"));
    EXPECT_FALSE(std::filesystem::exists(Local() / "outside.txt"));
    EXPECT_THAT(Left(), ElementsAre(std::string(WebView2Helper::FixedRuntimeArchiveName)))
        << "the checked archive stays, the half-unpacked folder goes";
    // A later lookup must not take the failed attempt for an installed runtime.
    EXPECT_FALSE(WebView2Helper::GetFixedRuntimePathAsync().Get().has_value());
}

}  // namespace
}  // namespace Dravin::Testing
