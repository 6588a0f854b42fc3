/*
 * Picks the newest log file in a folder, reads at most its end, and posts it with a few
 * identifying fields as one multipart form, then parses the JSON reply. The public methods pass a
 * shared state to free coroutines, which hold it by shared_ptr and so do not need the uploader
 * object to stay alive. handleLogUpload runs the chain: settings check, choice of file, reading on
 * the pool, post, reply. Failures inside the upload step are translated into a few exception
 * types, and the outermost step logs them before rethrowing. The process-wide endpoint and token
 * are copied, under a mutex, into uploaders made by the default constructor.
 */
#include "Core/Environment/LogUploader.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/Utf8.h"
#include "Core/Architecture/Http/HttpAddress.h"
#include "Core/Architecture/Http/HttpClient.h"
#include "Core/Architecture/Http/HttpRequestException.h"
#include "Core/Architecture/Http/MultipartFormDataContent.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/LocalTimestamp.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Platform/AppModel/Package.h"
#include "Platform/Storage/ApplicationData.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>

namespace Dravin::Environment {

namespace fs = std::filesystem;
namespace Async = Architecture::Async;
namespace Basic = Architecture::Basic;
namespace Http = Architecture::Http;
using Architecture::Logger::ExceptionText;
using Architecture::Logger::LocalTimestamp;
using Architecture::Logger::Log;
using Architecture::Logger::LogUploadResult;
using Architecture::Logger::UntrustedText;
using Async::Task;
using Basic::InvalidOperationException;

// Settings and HTTP client of one uploader, shared with its running coroutines. Each coroutine
// takes the shared_ptr by value, so its frame keeps both alive until it ends, even if the uploader
// is destroyed first.
struct LogUploaderState {
    explicit LogUploaderState(LogUploader::Options settings) : options(std::move(settings)), client(options.Timeout) {}

    // Must stay declared before client: members are initialised in declaration order, and client's
    // constructor reads options.Timeout.
    LogUploader::Options options;
    Http::HttpClient client;
};

namespace {

// Matched against the exception's message, not its type or code, so a custom reader signals a busy
// file by using these words in its text.
constexpr std::string_view lockedFileText = "being used by another process";
constexpr int readAttempts = 3;
constexpr std::chrono::milliseconds readRetryStep{500};

// Guards the two strings below, which UseEndpoint writes and the default constructor reads;
// holding it over both keeps an endpoint paired with its own token.
std::mutex uploadEndpointMutex;
std::string uploadEndpoint;
std::string uploadToken;

// Closes the descriptor on every way out of the reader, including its throws. Copying is deleted
// because two owners would close the same number twice. Zero is a valid descriptor, so only
// negative values are skipped.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::system_error logFileError(const fs::path& file, std::string_view what) {
    return std::system_error(errno, std::generic_category(),
                             "The log file " + file.string() + " cannot be " + std::string(what));
}

// Opened for reading only, so the logger goes on writing it meanwhile.
LogUploader::LogFileTail readLogFileTail(const fs::path& file, std::size_t limit) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) throw logFileError(file, "opened");
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) throw logFileError(file, "measured");
    LogUploader::LogFileTail tail;
    tail.Length = static_cast<std::uint64_t>(status.st_size);
    // A file of 6,000,000 bytes with a limit of 5,242,880 starts at 757,120; a file no longer than
    // the limit starts at 0. The comparison comes first because the unsigned subtraction would
    // wrap for a short file.
    const std::uint64_t start = tail.Length > limit ? tail.Length - limit : 0;
    // What the logger appends meanwhile is left for the next upload.
    const auto wanted = static_cast<std::size_t>(tail.Length - start);
    auto offset = static_cast<off_t>(start);
    tail.Bytes.resize(wanted);
    std::size_t read = 0;
    // One read may return less than asked for; the end of the file returns nothing.
    while (read < wanted) {
        // pread takes its position from offset, so offset and read must advance together after
        // each partial read.
        const ssize_t got = ::pread(fd.Get(), tail.Bytes.data() + read, wanted - read, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw logFileError(file, "read");
        if (got == 0) break;
        read += static_cast<std::size_t>(got);
        offset += got;
    }
    // If the file was shortened after it was measured, the loop ends early; this drops the zero
    // bytes that the first resize put in the unread part.
    tail.Bytes.resize(read);
    return tail;
}

// Built in one buffer: a log text is megabytes.
std::string logTextOf(const fs::path& file, const LogUploader::LogFileTail& tail) {
    std::span<const std::uint8_t> bytes = tail.Bytes;
    std::string text;
    // Decided by the file's measured length, not by the bytes read. A file of exactly 5,242,880
    // bytes counts as whole and gets no header.
    if (tail.Length > LogUploader::MaxLogBytes) {
        // The size in the current culture's form (en-US): "5.0".
        const std::string megabytes = fmt::format("{:.1f}", static_cast<double>(LogUploader::MaxLogBytes) / 1048576.0);
        text = "[文件 " + file.filename().string() + " 已截断 - 显示最后 " + megabytes + "MB]\n\n";
    } else {
        // A byte order mark can only stand at the very start of a file, so it is looked for only
        // when the tail is the whole file. Removing it keeps it out of the decoded text.
        constexpr std::array<std::uint8_t, 3> byteOrderMark{0xEF, 0xBB, 0xBF};
        if (bytes.size() >= byteOrderMark.size() && std::ranges::equal(bytes.first(3), byteOrderMark)) {
            bytes = bytes.subspan(3);
        }
    }
    text.reserve(text.size() + bytes.size());
    Basic::Utf8::AppendDecoded(text, bytes);
    return text;
}

// The prefix has six characters and the suffix four, so the minimum of ten keeps them from
// overlapping; "Log - .log" is the shortest name accepted. The comparison is case-sensitive.
bool isLogFileName(std::string_view name) {
    return name.size() >= 10 && name.starts_with("Log - ") && name.ends_with(".log");
}

// The current culture's general date and time form (en-US): "3/7/2025 2:02:11 PM".
std::string generalDateTime(fs::file_time_type time) {
    const auto local = LocalTimestamp::FromSystemTime(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(time)));
    // Hours 0 and 12 both give remainder 0 and are shown as 12, told apart by AM and PM; hour 14
    // becomes 2 PM.
    const int hour12 = local.Hour % 12 == 0 ? 12 : local.Hour % 12;
    return fmt::format("{}/{}/{} {}:{:02}:{:02} {}", local.Month, local.Day, local.Year, hour12, local.Minute,
                       local.Second, local.Hour < 12 ? "AM" : "PM");
}

// UTC in round-trip form with seven fractional digits: "2025-03-07T06:02:11.0451234Z".
std::string roundTripUtcNow() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto now = std::chrono::system_clock::now();
    // floor leaves a remainder from zero to just under one second. Counted in units of 100
    // nanoseconds it has at most seven digits, and the format pads it: 451234 ticks are written as
    // ".0451234".
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto ticks = std::chrono::duration_cast<Ticks>(now - seconds).count();
    const std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    ::gmtime_r(&whole, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec, ticks);
}

std::string packageVersionText() {
    const auto version = Platform::AppModel::Package::Current().Version();
    return fmt::format("{}.{}.{}.{}", version.Major, version.Minor, version.Build, version.Revision);
}

std::string uploadAddress(std::string_view origin) {
    if (origin.ends_with('/')) origin.remove_suffix(1);
    return std::string(origin) + std::string(LogUploader::UploadPath);
}

// The failure of the request's preparation, sending or reply, as the caller is told it.
std::exception_ptr translateUploadFailure(const std::exception_ptr& failure, std::chrono::milliseconds timeout) {
    try {
        std::rethrow_exception(failure);
    } catch (const Basic::TaskCanceledException& cancelled) {
        // A cancellation counts as a time-out if it is flagged as one or its text contains
        // "timeout". Any other cancellation leaves this handler without returning and gets the
        // general wrapping below.
        if (cancelled.IsTimeout() || std::string_view(cancelled.what()).find("timeout") != std::string_view::npos) {
            return std::make_exception_ptr(Basic::TimeoutException(LogUploader::TimeoutMessage(timeout)));
        }
    } catch (const Http::HttpRequestException& unsent) {
        return std::make_exception_ptr(
            InvalidOperationException(std::string("网络连接失败，请检查网络设置: ") + unsent.what()));
    } catch (...) {
    }
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        // Rethrowing makes the failure the exception being handled, which is what
        // throw_with_nested attaches as the cause. The inner catch then turns the combined
        // exception into a pointer, so this function returns its result instead of throwing.
        try {
            std::throw_with_nested(InvalidOperationException("上传过程中发生错误: " + ExceptionText::Message(failure)));
        } catch (...) {
            return std::current_exception();
        }
    }
}

// An empty body or a bare null is rejected here with a clear message, before the JSON mapper sees
// it. uploadLogFile wraps this exception like any other parsing failure.
LogUploadResult readUploadReply(const std::string& body) {
    const std::string_view text = Basic::AsciiText::TrimBlanks(body);
    if (text.empty() || text == "null") {
        throw Basic::FormatException("the log upload's reply holds no record (its body is empty or null)");
    }
    return Basic::JsonMapper::Parse<LogUploadResult>(text);
}

// Throws on the first unusable setting and touches neither file nor network, so EnsureSendable can
// call it alone. It runs outside uploadLogFile and its translation, which is why these messages
// carry the general failure prefix themselves.
void checkUploadConfigured(const LogUploader::Options& options) {
    if (options.Endpoint.empty()) {
        throw InvalidOperationException("上传过程中发生错误: the log upload has no endpoint configured");
    }
    if (options.Token.empty()) {
        throw InvalidOperationException("上传过程中发生错误: the log upload has no access token configured");
    }
    // The token must not cross the network in the clear; a local test backend may.
    std::optional<Http::HttpAddress> address;
    try {
        address = Http::HttpAddress::Parse(uploadAddress(options.Endpoint));
    } catch (const Basic::ArgumentException& unreadable) {
        throw InvalidOperationException(std::string("上传过程中发生错误: the log upload's endpoint is not usable: ") +
                                        unreadable.what());
    }
    if (!address->IsHttps() && !address->IsLoopback()) {
        throw InvalidOperationException("上传过程中发生错误: the log upload's endpoint must be https; plain http is "
                                        "taken only for a loopback host, not for " +
                                        address->Host());
    }
}

// Gives no value both when nothing is found and when the folder cannot be read: exceptions are
// logged here and not passed on. handleLogUpload turns the missing value into its own exception.
Task<std::optional<fs::path>> latestLogFile(std::shared_ptr<LogUploaderState> state) {
    const fs::path folder = state->options.LogFolder;
    try {
        if (!fs::exists(folder)) {
            Log::Error("日志目录不存在: {0}", folder);
            co_return std::nullopt;
        }
        std::vector<std::pair<fs::file_time_type, fs::path>> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && isLogFileName(entry.path().filename().string())) {
                files.emplace_back(entry.last_write_time(), entry.path());
            }
        }
        if (files.empty()) {
            Log::Error("未找到日志文件");
            co_return std::nullopt;
        }
        // Pairs compare by time first and then by path, so descending order puts the newest file
        // in front, and of two files with equal times the one with the later path.
        std::ranges::sort(files, std::greater<>());
        std::vector<fs::path> newestFirst;
        for (const auto& file : files) newestFirst.push_back(file.second);
        const auto selecting = LogUploader::SelectOptimalLogFileAsync(std::move(newestFirst));
        const std::optional<fs::path> selected = co_await selecting;
        if (selected) {
            // Size and time are asked of the file system again here. If the file has vanished
            // since the listing, these calls throw, and the catch below reports no file.
            Log::Information("选择日志文件: {0}, 大小: {1} 字节, 修改时间: {2}", *selected, fs::file_size(*selected),
                             generalDateTime(fs::last_write_time(*selected)));
        }
        co_return selected;
    } catch (const std::exception& failure) {
        Log::Error("获取最新日志文件失败: {0}", failure.what());
    }
    co_return std::nullopt;
}

// Returns the text or throws the last failure after three attempts. A busy file is retried after
// 500 ms and then 1000 ms, with a warning; other failures are logged as errors and retried after
// 500 ms each time.
Task<std::shared_ptr<std::string>> processLogFile(std::shared_ptr<LogUploaderState> state, fs::path file) {
    const LogUploader::LogFileReader reader = state->options.ReadFile ? state->options.ReadFile : readLogFileTail;
    for (int attempt = 1;; ++attempt) {
        // Carries the exception out of the handler, because the language does not allow co_await
        // inside a catch block and the retry has to wait.
        std::exception_ptr failure;
        try {
            // Read and decoded on the pool, so the file's bytes are gone before the text
            // comes back.
            auto reading = Task<>::Run([reader, file] {
                return std::make_shared<std::string>(logTextOf(file, reader(file, LogUploader::MaxLogBytes)));
            });
            co_return co_await reading;
        } catch (...) {
            failure = std::current_exception();
        }
        const bool locked = ExceptionText::Message(failure).find(lockedFileText) != std::string::npos;
        if (locked && attempt < readAttempts) {
            Log::Warning("文件被占用，第 {0} 次重试读取日志文件: {1}，{2}ms 后重试", attempt, file,
                         readRetryStep.count());
            co_await Task<>::Delay(readRetryStep * attempt);
            continue;
        }
        Log::Error("处理日志文件失败: {0}, 尝试次数: {1}", file, attempt);
        // Reached on the third attempt whatever the cause, since the busy branch above takes only
        // attempts one and two.
        if (attempt >= readAttempts) std::rethrow_exception(failure);
        co_await Task<>::Delay(readRetryStep);
    }
}

// Reading, building the form and posting share one try block, so a failure in any of them is
// translated. The status check stands outside it, so that an HttpRequestException for a bad status
// reaches the caller with its code instead of being reworded as a connection failure.
Task<LogUploadResult> uploadLogFile(std::shared_ptr<LogUploaderState> state, fs::path file, std::string uploadId) {
    const auto timeout = state->options.Timeout;
    Http::HttpResponseMessage response;
    try {
        Http::MultipartFormDataContent form;
        const auto processing = processLogFile(state, file);
        const std::shared_ptr<std::string> text = co_await processing;
        const std::string version = packageVersionText();
        // Nobody else awaits the text: the form takes it over.
        form.Add({"files", "main.log", "text/plain", std::move(*text)});
        form.Add({"uploadId", "", "text/plain; charset=utf-8", uploadId});
        form.Add({"timestamp", "", "text/plain; charset=utf-8", roundTripUtcNow()});
        form.Add({"appVersion", "", "text/plain; charset=utf-8", version});
        form.Add({"platform", "", "text/plain; charset=utf-8", "Windows"});
        form.Add({"arch", "", "text/plain; charset=utf-8",
                  std::string(Platform::AppModel::ProcessorArchitectureName(
                      Platform::AppModel::Package::Current().Architecture()))});
        auto& headers = state->client.DefaultRequestHeaders();
        // The client keeps its default headers between requests, so they are emptied first; a
        // second upload through the same uploader would otherwise add to those of the first.
        headers.Clear();
        headers.Add("User-Agent", "Velmora-Dravin/" + version);
        headers.Add("Authorization", "Bearer " + state->options.Token);
        const auto posting = state->client.PostAsync(uploadAddress(state->options.Endpoint), std::move(form));
        response = co_await posting;
    } catch (...) {
        std::rethrow_exception(translateUploadFailure(std::current_exception(), timeout));
    }
    if (!response.IsSuccessStatusCode()) {
        throw Http::HttpRequestException(
            fmt::format("上传失败: {} {} - {}", Http::HttpStatusCode::Name(response.StatusCode), response.ReasonPhrase,
                        response.ReadAsString()),
            response.StatusCode);
    }
    try {
        co_return readUploadReply(response.ReadAsString());
    } catch (...) {
        std::rethrow_exception(translateUploadFailure(std::current_exception(), timeout));
    }
}

// The id is made before the try block, so a failure of the random source leaves without the error
// line below. The settings are checked before the folder is searched, so a missing endpoint or
// token fails without any file being read.
Task<LogUploadResult> handleLogUpload(std::shared_ptr<LogUploaderState> state) {
    const std::string uploadId = LogUploader::GenerateUploadId();
    Log::Information("开始日志上传，上传ID: {0}", uploadId);
    std::exception_ptr failure;
    try {
        checkUploadConfigured(state->options);
        const auto finding = latestLogFile(state);
        const std::optional<fs::path> file = co_await finding;
        if (!file) throw InvalidOperationException("未找到日志文件");
        const auto uploading = uploadLogFile(state, *file, uploadId);
        LogUploadResult result = co_await uploading;
        Log::Information("日志上传成功: {0}, 过期时间: {1}", UntrustedText::ForLog(result.UploadId.value_or("")),
                         UntrustedText::ForLog(result.ExpiresAt.value_or("")));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::Error("日志上传失败: {0}", UntrustedText::ForLog(ExceptionText::Message(failure)));
    std::rethrow_exception(failure);
}

}  // namespace

// The lambda takes its snapshot under the lock and delegates to the other constructor. A later
// UseEndpoint call therefore does not change an uploader that already exists.
LogUploader::LogUploader()
    : LogUploader([] {
          std::lock_guard lock(uploadEndpointMutex);
          Options options;
          options.LogFolder = Platform::Storage::ApplicationData::Current().LocalFolder() / "Logs";
          options.Endpoint = uploadEndpoint;
          options.Token = uploadToken;
          return options;
      }()) {}

LogUploader::LogUploader(Options options) : state_(std::make_shared<LogUploaderState>(std::move(options))) {}

// Disposes the client even while an upload is running; the state itself lives on until the last
// coroutine releases it.
LogUploader::~LogUploader() { Dispose(); }

void LogUploader::UseEndpoint(std::string origin, std::string token) {
    std::lock_guard lock(uploadEndpointMutex);
    uploadEndpoint = std::move(origin);
    uploadToken = std::move(token);
}

Task<LogUploadResult> LogUploader::HandleLogUploadAsync() { return handleLogUpload(state_); }

void LogUploader::EnsureSendable() const { checkUploadConfigured(state_->options); }

void LogUploader::Dispose() { state_->client.Dispose(); }

// Three random bytes give 16,777,216 possible ids per local day, so ids are unlikely to repeat but
// not guaranteed unique. RAND_bytes reports success only with 1; any other result throws, so no id
// is built from the zeroed array.
std::string LogUploader::GenerateUploadId() {
    std::array<std::uint8_t, 3> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        throw InvalidOperationException("The system's random source gave no bytes for an upload id");
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return fmt::format("{:02}{:02}{:02}{:02X}{:02X}{:02X}", local.tm_year % 100, local.tm_mon + 1, local.tm_mday,
                       random[0], random[1], random[2]);
}

Task<std::optional<fs::path>> LogUploader::GetLatestLogFileAsync() { return latestLogFile(state_); }

// Does no sorting or checking of its own: the caller's order decides. The task is already
// completed when returned, and an empty list gives no value.
Task<std::optional<fs::path>> LogUploader::SelectOptimalLogFileAsync(std::vector<fs::path> newestFirst) {
    if (newestFirst.empty()) return Task<std::optional<fs::path>>::FromResult(std::nullopt);
    return Task<std::optional<fs::path>>::FromResult(std::move(newestFirst.front()));
}

Task<std::shared_ptr<std::string>> LogUploader::ProcessLogFileAsync(fs::path file) {
    return processLogFile(state_, std::move(file));
}

Task<LogUploadResult> LogUploader::UploadFileAsync(fs::path file, std::string uploadId) {
    return uploadLogFile(state_, std::move(file), std::move(uploadId));
}

// Divides as floating point so that fractions of a second survive: 1500 ms is shown as 1.5.
std::string LogUploader::TimeoutMessage(std::chrono::milliseconds timeout) {
    return fmt::format("上传超时（{}秒），请检查网络连接", static_cast<double>(timeout.count()) / 1000.0);
}

}  // namespace Dravin::Environment
