/*
 * Installs the fixed-version runtime below the local folder and reports each stage to the
 * receiver. Install returns early if the runtime folder exists; otherwise it checks the configured
 * digest, obtains a matching archive, unpacks it into a staging folder and renames that into
 * place. Both the archive and the folder get their final names only after their step has
 * succeeded, so a later call can build on what it finds there.
 */
#include "Core/WebView2Helper/FixedRuntimeInstaller.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Models/SystemConfiguration.h"
#include "Core/WebView2Helper/ArchiveDownload.h"
#include "Core/WebView2Helper/Sha256Digest.h"
#include "Core/WebView2Helper/ZipExtractor.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Dravin {

namespace {

// Calling an empty std::function throws std::bad_function_call, so the reports in this file go
// through this test.
void report(const DownloadProgressReceiver& progress, DownloadProgress value) {
    if (progress) progress(value);
}

void reportStatus(const DownloadProgressReceiver& progress, std::string status) {
    report(progress, DownloadProgress{.Status = std::move(status)});
}

bool isDigest(const std::string& text) {
    // The character is taken as unsigned because std::isxdigit is undefined for negative values,
    // which a plain char can hold.
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The configured digest in lower case; refuses a missing or malformed one.
std::string expectedDigest(const std::string& configured) {
    if (configured.empty()) {
        throw Architecture::Basic::InvalidOperationException(
            "no SHA-256 is configured for the runtime archive (FixedRuntimeSha256); the download is refused");
    }
    if (!isDigest(configured)) {
        throw Architecture::Basic::InvalidOperationException(
            "the configured SHA-256 of the runtime archive is not 64 hexadecimal digits");
    }
    // Digests are compared as plain text later on, so a value configured in upper case has to be
    // folded here.
    return Architecture::Basic::AsciiText::ToLower(configured);
}

// Drops errors because it runs in catch blocks, where a second exception would replace the one
// being handled. A path that does not exist is no error either.
void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// The archive ready to unpack: the one already there when it matches the digest, else
// a fresh download, which gets the archive's name only once complete and checked.
void obtainArchive(const FixedRuntimeInstaller::Source& source, const std::string& digest,
                   const std::filesystem::path& archive, const DownloadProgressReceiver& progress) {
    using Architecture::Logger::Log;
    std::error_code error;
    // With an error code passed in, a failed query does not throw but counts as no archive, which
    // leads to a download.
    if (std::filesystem::is_regular_file(archive, error)) {
        if (Sha256Digest::OfFile(archive) == digest) {
            Log::Information("CAB 文件已存在: {0}，跳过下载", archive);
            reportStatus(progress, "CAB 文件已存在，开始解压...");
            return;
        }
        Log::Warning("The runtime archive {0} does not match its configured SHA-256; it is downloaded again", archive);
        std::filesystem::remove(archive, error);
    }
    auto partial = archive;
    // Appends to the file name rather than adding a path component, so the partial file lies
    // beside the archive and the rename stays within one folder.
    partial += ".download";
    Log::Information("开始下载固定版本 WebView2 Runtime 到: {0}", archive);
    reportStatus(progress, "开始下载 WebView2 Runtime...");
    try {
        // The ArchiveDownload is a temporary that ends with this statement, so its file object is
        // gone before the rename or the removal below.
        const std::string received = ArchiveDownload(partial, progress).Run(source.Address);
        if (received != digest) {
            throw std::runtime_error("the downloaded runtime archive does not match its configured SHA-256");
        }
        std::filesystem::rename(partial, archive);
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
    Log::Information("WebView2 Runtime CAB 文件下载完成");
    reportStatus(progress, "下载完成，开始解压...");
}

}  // namespace

FixedRuntimeInstaller::Source FixedRuntimeInstaller::SourceOf(const WebView2Helper::Hooks& hooks) {
    const auto& configuration = Models::SystemConfiguration::Current();
    // A hook that is set wins even when it holds an empty string; the configuration is used only
    // for a hook without a value.
    return {hooks.RuntimeDownloadAddress.value_or(configuration.FixedRuntimeDownloadAddress),
            hooks.RuntimeSha256.value_or(configuration.FixedRuntimeSha256)};
}

bool FixedRuntimeInstaller::IsConfigured(const Source& source) {
    return !source.Address.empty() && isDigest(source.Sha256);
}

// Gives the path of the runtime folder, or nullopt after a failure. An exception from the steps is
// logged and reported as a status instead of reaching the caller.
std::optional<std::string> FixedRuntimeInstaller::Install(const WebView2Helper::Hooks& hooks, const Source& source,
                                                          const DownloadProgressReceiver& progress) {
    using Architecture::Logger::Log;
    // Declared outside the try block so that the handler can see it. It stays empty until the
    // archive is ready, which tells the handler whether there is anything to remove.
    std::filesystem::path staging;
    try {
        const auto fixedFolder = hooks.LocalFolder() / WebView2Helper::FixedRuntimeFolderName;
        std::filesystem::create_directories(fixedFolder);
        const auto runtimeFolder = fixedFolder / WebView2Helper::FixedRuntimeVersionFolderName;
        std::error_code typeError;
        // The folder's existence alone counts as installed, its contents not being checked. This
        // holds because the code here creates it only by renaming a fully unpacked staging folder.
        if (std::filesystem::is_directory(runtimeFolder, typeError)) {
            Log::Information("固定版本 Runtime 已存在: {0}", runtimeFolder);
            reportStatus(progress, "Runtime 已存在，无需下载");
            return runtimeFolder.string();
        }
        // Comes after the folder check, so a runtime already in place works without a configured
        // digest, and before any download, so a bad digest costs no traffic.
        const std::string digest = expectedDigest(source.Sha256);
        const auto archive = fixedFolder / WebView2Helper::FixedRuntimeArchiveName;
        obtainArchive(source, digest, archive, progress);

        staging = runtimeFolder;
        staging += ".partial";
        // Clears what an interrupted run may have left, so that old files cannot mix with the
        // newly unpacked ones.
        removeQuietly(staging);
        std::filesystem::create_directory(staging);
        reportStatus(progress, "正在解压文件...");
        ZipExtractor::Extract(archive, staging, true);
        // Must stay after the extraction: once the folder has this name, later calls return it
        // without unpacking again.
        std::filesystem::rename(staging, runtimeFolder);
        Log::Information("WebView2 Runtime 解压完成: {0}", runtimeFolder);
        reportStatus(progress, "安装完成！");
        return runtimeFolder.string();
    } catch (...) {
        const std::string message = Architecture::Logger::ExceptionText::Message(std::current_exception());
        Log::Error("下载解压固定版本 WebView2 Runtime 失败: {0}", message);
        // A checked archive is kept for the next attempt; a half-unpacked folder is not.
        if (!staging.empty()) removeQuietly(staging);
        report(progress, DownloadProgress{.ProgressPercentage = 0, .Status = "失败: " + message});
        return std::nullopt;
    }
}

}  // namespace Dravin
