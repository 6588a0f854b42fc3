#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Logger/ILogUploader.h"
#include "Core/Architecture/Logger/LogUploadResult.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Environment {

struct LogUploaderState;

// Sends the newest log file, its last 5 MiB at most, to the support backend as one
// multipart form and gives back the backend's answer. One uploader serves one upload and
// owns one HTTP client for its life. It reads the platform's package and local data
// folder, so it lives above the platform.
//
// What HandleLogUploadAsync fails with (each also logged at Error as "日志上传失败: " and
// the text):
// - no log folder, no log file, or the folder cannot be listed: InvalidOperationException
//   "未找到日志文件";
// - the request timed out: Basic::TimeoutException "上传超时（30秒），请检查网络连接";
// - the request could not be sent or its reply not received: InvalidOperationException
//   "网络连接失败，请检查网络设置: " and the client's text;
// - a status outside 200..299: Http::HttpRequestException "上传失败: " with the status's
//   name, the reason phrase, " - " and the reply body;
// - anything else (the log file cannot be read, the reply is no JSON record, no endpoint
//   or access token is configured, the endpoint is neither https nor plain http to a
//   loopback host): InvalidOperationException "上传过程中发生错误: " and the cause's text,
//   with the cause nested (std::rethrow_if_nested) when there is one.
// The access token reaches no log line and no failure text, and no host but an https or a
// loopback one.
class LogUploader final : public Architecture::Logger::ILogUploader {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{30'000};
    // Larger log files are sent from this many bytes before their end.
    static constexpr std::size_t MaxLogBytes = 5'242'880;
    static constexpr std::string_view UploadPath = "/functions/v1/rapid-processor";

    // The end of a log file: its last `limit` bytes at most, and its length when read.
    struct LogFileTail {
        std::uint64_t Length = 0;
        std::vector<std::uint8_t> Bytes;
    };
    // Reads a log file's tail; fails with an exception whose message says why.
    using LogFileReader = std::function<LogFileTail(const std::filesystem::path& file, std::size_t limit)>;

    struct Options {
        // Where the rolling log files are.
        std::filesystem::path LogFolder;
        // The backend's origin ("https://host[:port]", or "http://" for a loopback host);
        // requests go to UploadPath there.
        std::string Endpoint;
        // The bearer credential.
        std::string Token;
        // Bounds the whole request.
        std::chrono::milliseconds Timeout = DefaultTimeout;
        // Empty for the file system's reader.
        LogFileReader ReadFile;
    };

    // The application's uploader: the "Logs" folder of the local data folder, the
    // endpoint and token last given to UseEndpoint, a 30-second time-out.
    LogUploader();
    explicit LogUploader(Options options);
    ~LogUploader() override;
    LogUploader(const LogUploader&) = delete;
    LogUploader& operator=(const LogUploader&) = delete;

    // The backend and credential of the uploaders made from now on by the default
    // constructor (the system configuration's). Until called, both are empty and every
    // upload fails before it reads or sends anything.
    static void UseEndpoint(std::string origin, std::string token);

    Architecture::Async::Task<Architecture::Logger::LogUploadResult> HandleLogUploadAsync() override;
    void EnsureSendable() const override;
    void Dispose() override;

    // The local date as "yyMMdd" and three random bytes as six upper-case hexadecimal
    // digits: "250307A1B2C3".
    static std::string GenerateUploadId();
    // The newest "Log - *.log" file directly in the log folder by last-write time (equal
    // times: the later name); none, with an Error line, when there is none.
    Architecture::Async::Task<std::optional<std::filesystem::path>> GetLatestLogFileAsync();
    // The first of `newestFirst`.
    static Architecture::Async::Task<std::optional<std::filesystem::path>> SelectOptimalLogFileAsync(
        std::vector<std::filesystem::path> newestFirst);
    // The text to send: the whole file, or behind a truncation header its last
    // MaxLogBytes; up to three attempts, waiting between them. Megabytes, so held by a
    // pointer: awaiting the task copies none of it.
    Architecture::Async::Task<std::shared_ptr<std::string>> ProcessLogFileAsync(std::filesystem::path file);
    // Posts the form and reads the reply.
    Architecture::Async::Task<Architecture::Logger::LogUploadResult> UploadFileAsync(std::filesystem::path file,
                                                                                     std::string uploadId);

    // The time-out failure's text for a request bounded by `timeout`.
    static std::string TimeoutMessage(std::chrono::milliseconds timeout);

private:
    // Shared with the operations under way, which may outlive the uploader.
    std::shared_ptr<LogUploaderState> state_;
};

}  // namespace Dravin::Environment
