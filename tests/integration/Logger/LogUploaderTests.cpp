/*
 * Drives LogUploader through real HTTP requests to a loopback server and checks what it sends,
 * returns, throws and logs. The fixture gives a test its own log folder, captured log and server;
 * a test writes log files, builds an uploader from Options(), waits for the upload, then reads the
 * server's requests back through formParts. The captured log and the fixture's server keep their
 * entries for the whole test, so table tests compare with counts taken before a case, look at the
 * last entry, or start another server. Waits between read attempts run on timers the test moves by
 * hand, so no test sleeps through them.
 */
#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Http/HttpRequestException.h"
#include "Core/Environment/LogUploader.h"
#include "Platform/AppModel/Package.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/HangLimit.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/TempFolder.h"
#include "fixtures/UiThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Dravin::Architecture::Logger {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Async::Task;
using Dravin::Environment::LogUploader;
using Testing::CapturedLog;
using Testing::LoopbackHttpServer;
using Reply = Testing::LoopbackHttpServer::Reply;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using Testing::TempFolder;

// The default uploader's log folder is under this local data folder.
const Testing::LocalDataFolder localFolder;

// The text is odd enough not to turn up by chance, so finding it in a log message or a failure
// text means that the uploader put it there.
constexpr const char* token = "t0ken-never-shown";

// One part of a multipart form as the server received it.
struct FormPart {
    std::string Disposition;
    std::string ContentType;
    std::string Content;
};

// Returns the text between "name: " and the next line end, or an empty string when the header is
// absent. The name must match in letter case, and the header's line must end in CRLF. For
// "Content-Type: text/plain\r\n" the value starts at 0 + 12 + 2 = 14, the line end is at 24, and
// 24 - 0 - 12 - 2 = 10 characters are taken.
std::string headerOf(const std::string& headers, const std::string& name) {
    const auto start = headers.find(name + ": ");
    if (start == std::string::npos) return {};
    const auto end = headers.find("\r\n", start);
    return headers.substr(start + name.size() + 2, end - start - name.size() - 2);
}

// Splits the body strictly by the boundary named in the Content-Type header and throws on a wrong
// type, a broken part or a wrong ending, so a malformed form fails the test instead of giving
// fewer parts. The parts keep the order in which they were sent.
std::vector<FormPart> formParts(const LoopbackHttpServer::Request& request) {
    const std::string type = request.Header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // Searching backwards from position 0 can match at position 0 alone, so this asks whether the
    // type starts with the prefix.
    if (type.rfind(prefix, 0) != 0) throw std::runtime_error("not a form: " + type);
    const std::string delimiter = "--" + type.substr(prefix.size());
    const std::string& body = request.Body;
    std::vector<FormPart> parts;
    std::size_t at = 0;
    // A delimiter followed by a line end opens another part. The closing one is followed by "--",
    // so the comparison fails there and the loop ends.
    while (body.compare(at, delimiter.size() + 2, delimiter + "\r\n") == 0) {
        const auto headersStart = at + delimiter.size() + 2;
        const auto headersEnd = body.find("\r\n\r\n", headersStart);
        const auto next = body.find("\r\n" + delimiter, headersEnd);
        // Both searches can be checked together: when the blank line is not found, the second
        // search starts past the end of the body and finds nothing either.
        if (headersEnd == std::string::npos || next == std::string::npos) throw std::runtime_error("a broken part");
        // The extra 2 keeps the line end of the last header, which headerOf needs to find where
        // that value stops.
        const std::string headers = body.substr(headersStart, headersEnd + 2 - headersStart);
        parts.push_back({headerOf(headers, "Content-Disposition"), headerOf(headers, "Content-Type"),
                         body.substr(headersEnd + 4, next - headersEnd - 4)});
        // `next` is at the line end before the delimiter. That line end belongs to the form and
        // not to the content, so stepping over its 2 characters puts `at` on the delimiter itself.
        at = next + 2;
    }
    // What is left must be exactly the closing delimiter and one line end, so trailing bytes after
    // the form are an error too.
    if (body.substr(at) != delimiter + "--\r\n") throw std::runtime_error("the form does not end with its delimiter");
    return parts;
}

// Formats the present time in UTC or local time. A result that does not fit the 32 characters
// comes back empty, as strftime then returns 0. Callers ask once before and once after an upload
// and accept either date, so a run across midnight still passes.
std::string formatNow(const char* format, bool utc) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    utc ? ::gmtime_r(&now, &parts) : ::localtime_r(&now, &parts);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, format, &parts));
}

// The four-part version that both the User-Agent header and the appVersion part must carry.
std::string packageVersion() {
    const auto version = Platform::AppModel::Package::Current().Version();
    return fmt::format("{}.{}.{}.{}", version.Major, version.Minor, version.Build, version.Revision);
}

// Repeats the pattern and cuts the last copy, so the result has exactly `size` bytes: "abc" and 7
// give "abcabca". The cut counts bytes and can fall inside a multi-byte character. The pattern
// must not be empty, or the text would not grow and the loop would not end.
std::string repeated(std::string_view pattern, std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size) text.append(pattern.substr(0, std::min(pattern.size(), size - text.size())));
    return text;
}

// GoogleTest makes a new object of this class for each test, so files, requests and log entries do
// not pass from one test to the next. Within one test they add up over the cases of a table.
class LogUploaderTest : public ::testing::Test {
protected:
    LogUploaderTest() {
        fs::create_directories(logs_);
        // A test that sets no reply of its own gets this success; Respond replaces it for the
        // requests that follow.
        server_.Respond(accepted);
    }

    // A backend of its own for one case of a table, answering as the backend does.
    static std::unique_ptr<LoopbackHttpServer> Backend() {
        // A new server has no requests yet, so a case can demand exactly one without counting
        // those of the cases before it.
        auto server = std::make_unique<LoopbackHttpServer>();
        server->Respond(accepted);
        return server;
    }

    // Static, because Backend() uses it without a fixture object.
    static inline const Reply accepted = Reply::Ok(R"({"uploadId": "250307A1B2C3"})");

    // Towards the fixture's server, or the one `endpoint` names.
    LogUploader::Options Options(std::string endpoint = {}) const {
        LogUploader::Options options;
        options.LogFolder = logs_;
        // An empty argument means the fixture's server. A test that wants an empty endpoint
        // therefore has to set the field on the returned options.
        options.Endpoint = endpoint.empty() ? server_.Origin() : std::move(endpoint);
        options.Token = token;
        // A busy machine takes its time over megabytes; only a test of the time-out sets one
        // that can end an upload.
        options.Timeout = Testing::HangLimit;
        return options;
    }

    fs::path WriteLog(const std::string& name, const std::string& content,
                      fs::file_time_type written = fs::file_time_type::clock::now()) const {
        const auto file = logs_ / name;
        TempFolder::Write(file, content);
        // Set after the content is written, because writing would move the time to the present
        // again.
        fs::last_write_time(file, written);
        return file;
    }

    // Returns the messages of one level in the order logged, from the start of the test. A test
    // with several cases takes the size before a case and looks past it.
    std::vector<std::string> Messages(LogEventLevel level) const {
        std::vector<std::string> messages;
        for (const auto& [entryLevel, message] : log_.Entries()) {
            if (entryLevel == level) messages.push_back(message);
        }
        return messages;
    }

    // Joins the messages of all captured levels. The line break between them keeps a search for
    // one-line text from matching across two messages.
    std::string AllMessages() const {
        std::string all;
        for (const auto& [_, message] : log_.Entries()) all += message + "\n";
        return all;
    }

    // The sent log text of the single request.
    std::string SentLog() const {
        const auto requests = server_.Requests();
        // Throws because GoogleTest's ASSERT macros work only in functions that return void. The
        // exception leaves the test body and fails the test.
        if (requests.size() != 1) throw std::runtime_error(std::to_string(requests.size()) + " requests");
        return formParts(requests[0]).at(0).Content;
    }

    // The minimum level is Debug so that the searches for the token also cover messages below
    // Information.
    CapturedLog log_{CapturedLog::Options{.Logger = {.MinimumLevel = LogEventLevel::Debug}, .FreshPageBudget = true}};
    TempFolder folder_;
    // Must stay declared after folder_, since members are initialised in declaration order and
    // this one asks folder_ for its path.
    fs::path logs_ = folder_.Path() / "Logs";
    LoopbackHttpServer server_;
};

TEST_F(LogUploaderTest, PostsTheLogAndTheApplicationFactsAsOneFormAndReturnsTheReply) {
    // Non-ASCII text and a CRLF line end show that the content arrives byte for byte, without a
    // change of encoding or line ends.
    const std::string content = "[2025-03-07 14:02:11.045] [DBG] [1 @ 9] 升级完成\r\n";
    const auto file = WriteLog("Log - 20250307.log", content);
    // The "other" key is unknown to the result and must not make reading the reply fail.
    server_.Respond(Reply::Ok(R"({"uploadId": "250307A1B2C3", "downloadUrl": "https://files.example/dl/7",
                                  "expiresAt": "2025-03-14T06:02:11Z", "other": [1]})"));
    const std::string dateBefore = formatNow("%y%m%d", false);
    const std::string utcDateBefore = formatNow("%Y-%m-%d", true);

    LogUploader uploader(Options());
    const LogUploadResult result = uploader.HandleLogUploadAsync().Get();

    EXPECT_EQ(result.UploadId, "250307A1B2C3");
    EXPECT_EQ(result.DownloadUrl, "https://files.example/dl/7");
    EXPECT_EQ(result.ExpiresAt, "2025-03-14T06:02:11Z");
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.RequestLine, "POST /functions/v1/rapid-processor HTTP/1.1");
    EXPECT_EQ(request.Header("User-Agent"), "Velmora-Dravin/" + packageVersion());
    EXPECT_EQ(request.Header("Authorization"), std::string("Bearer ") + token);
    // The boundary must be a random UUID in lower case: the 4 is its version digit, and one of 8,
    // 9, a or b marks its variant.
    EXPECT_THAT(request.Header("Content-Type"),
                MatchesRegex("multipart/form-data; boundary=[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                             "[0-9a-f]{12}"));

    const auto parts = formParts(request);
    ASSERT_EQ(parts.size(), 6u);
    // The order counts too, as the loop below compares part i with entry i. The file is sent as
    // main.log whatever its name on disk.
    const std::vector<std::string> dispositions{"form-data; name=\"files\"; filename=\"main.log\"",
                                                "form-data; name=\"uploadId\"",
                                                "form-data; name=\"timestamp\"",
                                                "form-data; name=\"appVersion\"",
                                                "form-data; name=\"platform\"",
                                                "form-data; name=\"arch\""};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].Disposition, dispositions[i]);
        // The file part names no charset, while the five text fields do.
        EXPECT_EQ(parts[i].ContentType, i == 0 ? "text/plain" : "text/plain; charset=utf-8");
    }
    EXPECT_EQ(parts[0].Content, content);
    const std::string& uploadId = parts[1].Content;
    // An upload ID is the local date as yymmdd followed by six upper-case hexadecimal digits. On 7
    // March 2025 it would start with 250307.
    EXPECT_THAT(uploadId, MatchesRegex("[0-9]{6}[0-9A-F]{6}"));
    EXPECT_THAT((std::vector{dateBefore, formatNow("%y%m%d", false)}), ::testing::Contains(uploadId.substr(0, 6)));
    // The timestamp is in UTC with seven fraction digits, while the date in the upload ID is
    // local, so the two dates can differ near midnight.
    EXPECT_THAT(parts[2].Content, MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{7}Z"));
    EXPECT_THAT((std::vector{utcDateBefore, formatNow("%Y-%m-%d", true)}),
                ::testing::Contains(parts[2].Content.substr(0, 10)));
    EXPECT_EQ(parts[3].Content, packageVersion());
    EXPECT_EQ(parts[4].Content, "Windows");
    EXPECT_EQ(parts[5].Content,
              Platform::AppModel::ProcessorArchitectureName(Platform::AppModel::Package::Current().Architecture()));

    const auto information = Messages(LogEventLevel::Information);
    // Exactly three messages, so an additional one at this level fails the test as well.
    ASSERT_EQ(information.size(), 3u);
    EXPECT_EQ(information[0], "开始日志上传，上传ID: " + uploadId);
    EXPECT_THAT(information[1],
                MatchesRegex("选择日志文件: " + file.string() + ", 大小: " + std::to_string(content.size()) +
                             " 字节, 修改时间: [0-9]{1,2}/[0-9]{1,2}/[0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2} [AP]M"));
    // This names the ID from the reply, whereas the first message names the ID the uploader made
    // and sent.
    EXPECT_EQ(information[2], "日志上传成功: 250307A1B2C3, 过期时间: 2025-03-14T06:02:11Z");
    EXPECT_THAT(AllMessages(), Not(HasSubstr(token)));
    EXPECT_THAT(AllMessages(), Not(HasSubstr("files.example"))) << "the download address stays out of the log";
}

TEST_F(LogUploaderTest, ReplyKeysMatchInAnyLetterCaseAndMayBeMissing) {
    struct Case {
        std::string body;
        // The initialisers below give the download address, the expiry and the upload ID, in that
        // order.
        LogUploadResult expected;
    };
    // Besides letter case, the cases cover a number taken as its text, a null that counts as
    // missing, an unknown nested object that is passed over, and a byte-order mark before an empty
    // object, which leaves all three values unset.
    const std::vector<Case> cases{
        {R"({"UPLOADID": "A", "DownloadURL": "u", "expiresat": "e"})", {"u", "e", "A"}},
        {R"({"uploadId": 250307})", {std::nullopt, std::nullopt, "250307"}},
        {R"({"uploadId": null, "downloadUrl": "u", "unknown": {"x": 1}})", {"u", std::nullopt, std::nullopt}},
        {"\xEF\xBB\xBF{}", {}},
    };
    WriteLog("Log - 20250307.log", "line\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server_.Respond(Reply::Ok(c.body));
        LogUploader uploader(Options());
        const LogUploadResult result = uploader.HandleLogUploadAsync().Get();
        EXPECT_EQ(result.UploadId, c.expected.UploadId);
        EXPECT_EQ(result.DownloadUrl, c.expected.DownloadUrl);
        EXPECT_EQ(result.ExpiresAt, c.expected.ExpiresAt);
    }
}

TEST_F(LogUploaderTest, SendsTheNewestLogFileByLastWriteTime) {
    struct File {
        std::string name;
        std::chrono::hours age;
    };
    struct Case {
        std::string title;
        std::vector<File> files;
        std::string sent;
    };
    // In the last case the files aged 0h are the newest, yet the one aged 5h is sent: one has the
    // wrong extension, one the wrong start of name, and one lies in a subfolder, which is not
    // searched.
    const std::vector<Case> cases{
        {"the later name written earlier",
         {{"Log - 20250307.log", 1h}, {"Log - 20250308_001.log", 2h}},
         "Log - 20250307.log"},
        {"equal times: the later name",
         {{"Log - 20250307.log", 1h}, {"Log - 20250307_001.log", 1h}},
         "Log - 20250307_001.log"},
        {"other names and folders are not log files",
         {{"Log - 20250301.log", 5h}, {"Log - 20250309.txt", 0h}, {"other.log", 0h}, {"sub/Log - 20250310.log", 0h}},
         "Log - 20250301.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Files of the case before would otherwise compete for being the newest. Creating "sub"
        // creates the log folder again too.
        fs::remove_all(logs_);
        fs::create_directories(logs_ / "sub");
        // Taken once per case, so two files of the same age get exactly equal times and the tie is
        // decided by name.
        const auto now = fs::file_time_type::clock::now();
        for (const auto& file : c.files) WriteLog(file.name, "content of " + file.name, now - file.age);
        const auto server = Backend();
        LogUploader uploader(Options(server->Origin()));
        uploader.HandleLogUploadAsync().Get();
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(formParts(requests[0]).at(0).Content, "content of " + c.sent);
        EXPECT_EQ(formParts(requests[0]).at(0).Disposition, "form-data; name=\"files\"; filename=\"main.log\"");
    }
}

TEST_F(LogUploaderTest, SendsAtMostTheLastFiveMebibytesBehindATruncationHeader) {
    // 5 × 1024 × 1024 bytes, counted on the file's content; the truncation header comes on top.
    constexpr std::size_t limit = 5'242'880;
    const std::string header = "[文件 Log - 20250307.log 已截断 - 显示最后 5.0MB]\n\n";
    // One byte over the limit. A line takes 51 bytes and the limit is 102801 × 51 + 29, so the
    // cuts at the limit and one byte either side fall inside "[INF]" and split no character. A
    // changed line text could move a cut into a multi-byte character, whose rest would be sent as
    // a replacement character.
    const std::string lines = repeated("[2025-03-07 14:02:11.045] [INF] [1 @ 9] 第 n 行\r\n", limit + 1);
    struct Case {
        std::string title;
        std::string content;
        std::string sent;
    };
    // In the third case 2 + (limit - 1) bytes make one byte too many, so the tail starts at \xA9,
    // the second half of a two-byte character. That lone byte is sent as the three-byte
    // replacement character EF BF BD, which makes the sent text longer than header plus limit by 2
    // bytes.
    const std::vector<Case> cases{
        {"exactly the limit: whole", lines.substr(0, limit), lines.substr(0, limit)},
        {"one byte more: the last bytes", lines, header + lines.substr(1)},
        {"a character cut at the start", "\xC3\xA9" + lines.substr(0, limit - 1),
         header + "\xEF\xBF\xBD" + lines.substr(0, limit - 1)},
        {"a byte-order mark is skipped", "\xEF\xBB\xBFline\n", "line\n"},
        {"bytes that are not UTF-8",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        WriteLog("Log - 20250307.log", c.content);
        const auto server = Backend();
        LogUploader uploader(Options(server->Origin()));
        uploader.HandleLogUploadAsync().Get();
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string sent = formParts(requests[0]).at(0).Content;
        EXPECT_EQ(sent.size(), c.sent.size());
        // Compared as a bool because EXPECT_EQ would print both texts, which run to megabytes; the
        // sizes above and the first 80 bytes are enough to tell what went wrong.
        EXPECT_TRUE(sent == c.sent) << "sent starts with " << sent.substr(0, 80);
    }
}

// Names the exception type a case expects; the catch clauses of the test below compare it with the
// type that arrived.
enum class Kind { Timeout, InvalidOperation, HttpRequest };

TEST_F(LogUploaderTest, EachFailureReachesTheCallerAsItsKindWithItsText) {
    const Testing::RefusingLoopbackPort refusing;
    struct Case {
        std::string title;
        LoopbackHttpServer::Reply reply;
        Kind kind;
        std::string text;  // a prefix when it ends with "..."
        bool nested;       // the cause is nested in the failure
        bool refused;      // sent to a port that nobody listens on
    };
    // An empty body and a JSON null must fail with the same text, so both cases share it.
    const std::string noRecord =
        "上传过程中发生错误: the log upload's reply holds no record (its body is empty or null)";
    // A failed status is written as its name, then the server's reason phrase, then the body: 404
    // gives "NotFound Not Found - ". 599 has no name, so its number stands there. The overlong
    // reply has 16777217 bytes, one more than the limit its message states.
    const std::vector<Case> cases{
        {"no reply in time", Reply::Stall(), Kind::Timeout, "上传超时（1秒），请检查网络连接", false, false},
        {"the connection closes", Reply::Close(), Kind::InvalidOperation,
         "网络连接失败，请检查网络设置: Empty reply from server", false, false},
        {"nobody listens", Reply::Ok(""), Kind::InvalidOperation, "网络连接失败，请检查网络设置: ...", false, true},
        {"a reply too long to take in", Reply::Ok(std::string(16 * 1024 * 1024 + 1, 'x')), Kind::InvalidOperation,
         "网络连接失败，请检查网络设置: The HTTP reply is longer than 16777216 bytes", false, false},
        {"a conflict", Reply::Answer(409, "Conflict", R"({"error":"Upload ID already exists"})"), Kind::HttpRequest,
         R"(上传失败: Conflict Conflict - {"error":"Upload ID already exists"})", false, false},
        {"not found, no body", Reply::Answer(404, "Not Found"), Kind::HttpRequest, "上传失败: NotFound Not Found - ",
         false, false},
        {"a status without a name", Reply::Answer(599, "Odd", "x"), Kind::HttpRequest, "上传失败: 599 Odd - x", false,
         false},
        {"a redirect is not followed", Reply::Answer(302, "Found", "elsewhere"), Kind::HttpRequest,
         "上传失败: Found Found - elsewhere", false, false},
        {"a reply that is not JSON", Reply::Ok("<html>busy</html>"), Kind::InvalidOperation,
         "上传过程中发生错误: the text is not valid JSON...", true, false},
        {"a reply that is no record", Reply::Ok("[1]"), Kind::InvalidOperation, "上传过程中发生错误: ...", true, false},
        {"an empty reply", Reply::Ok(""), Kind::InvalidOperation, noRecord, true, false},
        {"a null reply", Reply::Ok(" null "), Kind::InvalidOperation, noRecord, true, false},
    };
    WriteLog("Log - 20250307.log", "line\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        LoopbackHttpServer server;
        server.Respond(c.reply);
        auto options = Options();
        options.Endpoint = c.refused ? refusing.Origin() : server.Origin();
        // Shortened for the stalled reply alone, as that case has to run into the time-out; 1000ms
        // is what the expected text shows as 1 second.
        if (c.reply.Then == LoopbackHttpServer::Action::Stall) options.Timeout = 1000ms;
        LogUploader uploader(options);
        const auto upload = uploader.HandleLogUploadAsync();
        // Stands outside the try block, so waiting for a failed upload must not throw; the failure
        // comes out of Get() below.
        upload.Wait();
        std::string text;
        try {
            upload.Get();
            ADD_FAILURE() << "the upload succeeded";
        } catch (const Basic::TimeoutException& failure) {
            EXPECT_EQ(c.kind, Kind::Timeout);
            text = failure.what();
        } catch (const Http::HttpRequestException& failure) {
            EXPECT_EQ(c.kind, Kind::HttpRequest);
            // The exception carries the status as a value too, so callers need not read it out of
            // the text.
            EXPECT_EQ(failure.StatusCode(), c.reply.Status);
            text = failure.what();
        } catch (const Basic::InvalidOperationException& failure) {
            EXPECT_EQ(c.kind, Kind::InvalidOperation);
            text = failure.what();
            bool nested = false;
            try {
                // Throws the cause if there is one and does nothing otherwise, so `nested` tells
                // the two apart.
                std::rethrow_if_nested(failure);
            } catch (const std::exception&) {
                nested = true;
            }
            EXPECT_EQ(nested, c.nested);
        }
        if (c.text.ends_with("...")) {
            EXPECT_THAT(text, StartsWith(c.text.substr(0, c.text.size() - 3)));
            // There must be more text after the prefix, that is, a reason and not just the fixed
            // beginning.
            EXPECT_GT(text.size(), c.text.size() - 3);
        } else {
            EXPECT_EQ(text, c.text);
        }
        // The refused case goes to the other port, so this server must see nothing; in the other
        // cases exactly one request shows that a failure is not sent again.
        EXPECT_EQ(server.Requests().size(), c.refused ? 0u : 1u) << "nothing is retried";
        const auto errors = Messages(LogEventLevel::Error);
        ASSERT_FALSE(errors.empty());
        // The log is expected to hold at most the first 65536 bytes of the failure text; a shorter
        // text appears whole.
        EXPECT_EQ(errors.back(), "日志上传失败: " + text.substr(0, 65536));
        EXPECT_THAT(AllMessages(), Not(HasSubstr(token)));
        EXPECT_THAT(text, Not(HasSubstr(token)));
    }
}

TEST_F(LogUploaderTest, TheTimeOutTextNamesTheConfiguredSeconds) {
    EXPECT_EQ(LogUploader::Options().Timeout, LogUploader::DefaultTimeout);
    EXPECT_EQ(LogUploader::TimeoutMessage(LogUploader::DefaultTimeout), "上传超时（30秒），请检查网络连接");
    // Part of a second is shown as a decimal fraction, and whole seconds are shown without one.
    EXPECT_EQ(LogUploader::TimeoutMessage(300ms), "上传超时（0.3秒），请检查网络连接");
}

TEST_F(LogUploaderTest, WithoutEndpointOrTokenOrOverPlainHttpOffTheLoopbackHostNothingIsReadOrSent) {
    struct Case {
        std::string endpoint;
        std::string token;
        std::string text;
    };
    const std::string plain =
        "上传过程中发生错误: the log upload's endpoint must be https; plain http is taken only for a loopback host, "
        "not for ";
    // The refusals include a host name that merely begins like a loopback address, with the scheme
    // in capitals, and the IPv6 form that wraps the IPv4 loopback address. A host must therefore
    // be judged as a whole and not by how it starts.
    const std::vector<Case> cases{
        {server_.Origin(), "", "上传过程中发生错误: the log upload has no access token configured"},
        {"", token, "上传过程中发生错误: the log upload has no endpoint configured"},
        {"http://192.0.2.7", token, plain + "192.0.2.7"},
        {"http://logs.example:8080", token, plain + "logs.example"},
        {"HTTP://127.0.0.1.example", token, plain + "127.0.0.1.example"},
        {"http://[::ffff:127.0.0.1]", token, plain + "[::ffff:127.0.0.1]"},
        {"ftp://127.0.0.1", token,
         "上传过程中发生错误: the log upload's endpoint is not usable: The address is neither http nor https but ftp"},
        {"logs.example", token,
         "上传过程中发生错误: the log upload's endpoint is not usable: The address cannot be read: Bad scheme"},
    };
    WriteLog("Log - 20250307.log", "line\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::atomic<int> reads{0};
        auto options = Options();
        // Set on the returned options because Options() would turn an empty endpoint into the
        // fixture's server.
        options.Endpoint = c.endpoint;
        options.Token = c.token;
        // Takes the place of the real read and counts its calls, so a zero afterwards shows that
        // the configuration was turned down before the log was opened.
        options.ReadFile = [&reads](const fs::path&, std::size_t) {
            ++reads;
            return LogUploader::LogFileTail{};
        };
        LogUploader uploader(options);
        try {
            uploader.HandleLogUploadAsync().Get();
            ADD_FAILURE() << "the upload succeeded";
        } catch (const Basic::InvalidOperationException& failure) {
            EXPECT_EQ(std::string(failure.what()), c.text);
        }
        EXPECT_EQ(reads.load(), 0);
        EXPECT_TRUE(server_.Requests().empty());
        EXPECT_EQ(Messages(LogEventLevel::Error).back(), "日志上传失败: " + c.text);
        // Not even the message about the chosen file may appear, so the check has to come before
        // the search for a log file.
        EXPECT_THAT(AllMessages(), Not(HasSubstr("选择日志文件")));
    }
}

TEST_F(LogUploaderTest, PlainHttpIsTakenForEverySpellingOfTheLoopbackHost) {
    // Searches from the end, since the scheme is followed by a colon as well; the result is the
    // port with its colon.
    const std::string port = server_.Origin().substr(server_.Origin().rfind(':'));
    WriteLog("Log - 20250307.log", "line\n");
    // The last two are the short form and the single-number form of the loopback address: 127 ×
    // 16777216 + 1 = 2130706433.
    for (const std::string host : {"localhost", "LOCALHOST", "127.1", "2130706433"}) {
        SCOPED_TRACE(host);
        // The server is shared by all the spellings, so a spelling is judged by the growth of the
        // count.
        const auto before = server_.Requests().size();
        LogUploader uploader(Options("http://" + host + port));
        EXPECT_EQ(uploader.HandleLogUploadAsync().Get().UploadId, "250307A1B2C3");
        EXPECT_EQ(server_.Requests().size(), before + 1);
    }
}

TEST_F(LogUploaderTest, WithoutALogFileTheUploadFailsWithNoFileFound) {
    struct Case {
        std::string title;
        // Called when the case's turn comes and not while the table is built, so files are put in
        // place just before the upload that should meet them.
        std::function<fs::path()> prepare;  // the log folder
        std::string firstError;             // "..." ends a prefix
    };
    const std::vector<Case> cases{
        {"no folder", [this] { return folder_.Path() / "missing"; },
         "日志目录不存在: " + (folder_.Path() / "missing").string()},
        {"no matching file",
         [this] {
             WriteLog("Log - 20250307.txt", "x");
             WriteLog("app.log", "x");
             return logs_;
         },
         "未找到日志文件"},
        {"a file in the folder's place",
         [this] {
             TempFolder::Write(folder_.Path() / "blocker", "x");
             return folder_.Path() / "blocker";
         },
         "获取最新日志文件失败: ..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::size_t before = Messages(LogEventLevel::Error).size();
        auto options = Options();
        options.LogFolder = c.prepare();
        LogUploader uploader(options);
        try {
            uploader.HandleLogUploadAsync().Get();
            ADD_FAILURE() << "the upload succeeded";
        } catch (const Basic::InvalidOperationException& failure) {
            // The caller gets the same text in all three cases; the first of the two error
            // messages in the log is what tells them apart.
            EXPECT_EQ(std::string(failure.what()), "未找到日志文件");
        }
        const auto errors = Messages(LogEventLevel::Error);
        // Two errors per case: first the reason found while looking for the file, then the failure
        // of the upload as a whole.
        ASSERT_EQ(errors.size(), before + 2);
        if (c.firstError.ends_with("...")) {
            EXPECT_THAT(errors[before], StartsWith(c.firstError.substr(0, c.firstError.size() - 3)));
        } else {
            EXPECT_EQ(errors[before], c.firstError);
        }
        EXPECT_EQ(errors[before + 1], "日志上传失败: 未找到日志文件");
        EXPECT_TRUE(server_.Requests().empty());
    }
}

TEST_F(LogUploaderTest, AnUnreadableLogFileIsTriedThreeTimesWithWaitsBetween) {
    const std::string locked = "The process cannot access the file because it is being used by another process.";
    struct Case {
        std::string title;
        std::string failure;
        // Compared with the running number of the read: with 2, reads 1 and 2 throw and read 3
        // succeeds; with 3, all attempts fail.
        int failures;                                  // attempts that fail before one succeeds
        std::vector<std::chrono::milliseconds> waits;  // before attempts 2 and 3
        int warnings;
    };
    const std::vector<Case> cases{
        {"held by another process", locked, 3, {500ms, 1000ms}, 2},
        {"another failure", "Input/output error", 3, {500ms, 500ms}, 0},
        {"held twice, then free", locked, 2, {500ms, 1000ms}, 2},
    };
    const auto file = WriteLog("Log - 20250307.log", "unused");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Made before the upload starts, so that its waits run on timers that move only when the
        // test advances them. A new one for each case leaves no timer behind from the case before.
        Testing::ManualTimeScope time;
        const std::size_t errorsBefore = Messages(LogEventLevel::Error).size();
        const std::size_t warningsBefore = Messages(LogEventLevel::Warning).size();
        std::atomic<int> reads{0};
        auto options = Options();
        options.ReadFile = [&reads, &c](const fs::path&, std::size_t limit) {
            EXPECT_EQ(limit, 5'242'880u);
            if (++reads <= c.failures) throw std::runtime_error(c.failure);
            return LogUploader::LogFileTail{4, {'f', 'r', 'e', 'e'}};
        };
        LogUploader uploader(options);
        const auto upload = uploader.HandleLogUploadAsync();
        for (std::size_t attempt = 1; attempt <= c.waits.size(); ++attempt) {
            ASSERT_TRUE(Testing::UiThread::WaitUntil([&] { return reads == static_cast<int>(attempt); }));
            // The failed read comes before the timer is set. Advancing the time between the two
            // would miss the timer, and the upload would wait on without anything to wake it.
            ASSERT_TRUE(Testing::UiThread::WaitUntil([&] { return time.Timers().Pending() == 1; }));
            // Stops 1ms short of the wait, 499ms for a wait of 500ms, to show that the next read
            // does not come early; the last 1ms then lets it run.
            time.Timers().Advance(c.waits[attempt - 1] - 1ms);
            EXPECT_EQ(reads.load(), static_cast<int>(attempt)) << "read again before the wait was over";
            time.Timers().Advance(1ms);
        }
        upload.Wait();
        EXPECT_EQ(reads.load(), 3);

        const auto warnings = Messages(LogEventLevel::Warning);
        ASSERT_EQ(warnings.size(), warningsBefore + static_cast<std::size_t>(c.warnings));
        for (int i = 0; i < c.warnings; ++i) {
            EXPECT_EQ(warnings[warningsBefore + static_cast<std::size_t>(i)],
                      fmt::format("文件被占用，第 {} 次重试读取日志文件: {}，500ms 后重试", i + 1, file.string()));
        }
        const auto errors = Messages(LogEventLevel::Error);
        std::vector<std::string> expectedErrors;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            // A file held by another process gives warnings for attempts 1 and 2 and an error for
            // attempt 3. Another failure is logged as an error at each attempt, so three failures
            // give three errors there, with the upload's own error as a fourth.
            const bool loggedAsError = c.warnings == 0 || attempt == 3;
            if (attempt <= c.failures && loggedAsError) {
                expectedErrors.push_back(fmt::format("处理日志文件失败: {}, 尝试次数: {}", file.string(), attempt));
            }
        }
        if (c.failures == 3) {
            expectedErrors.push_back("日志上传失败: 上传过程中发生错误: " + c.failure);
            try {
                upload.Get();
                ADD_FAILURE() << "the upload succeeded";
            } catch (const Basic::InvalidOperationException& failure) {
                EXPECT_EQ(std::string(failure.what()), "上传过程中发生错误: " + c.failure);
                // The exception from the read stays nested, so a caller can still reach the
                // original cause.
                EXPECT_THROW(std::rethrow_if_nested(failure), std::runtime_error);
            }
            EXPECT_TRUE(server_.Requests().empty());
        } else {
            upload.Get();
            // SentLog() demands exactly one request in the whole test. That holds because the
            // cases before this one fail without sending; a second case that succeeds would need
            // another way to look.
            EXPECT_EQ(SentLog(), "free");
        }
        // Compares just the errors added by this case, in their order, so an unexpected additional
        // one fails too.
        EXPECT_EQ(std::vector(errors.begin() + static_cast<std::ptrdiff_t>(errorsBefore), errors.end()),
                  expectedErrors);
    }
}

TEST_F(LogUploaderTest, TwoUploadsSendDifferentIds) {
    WriteLog("Log - 20250307.log", "line\n");
    LogUploader first(Options());
    first.HandleLogUploadAsync().Get();
    LogUploader second(Options());
    second.HandleLogUploadAsync().Get();
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Part 1 is the uploadId field, right after the file.
    EXPECT_NE(formParts(requests[0]).at(1).Content, formParts(requests[1]).at(1).Content);
    EXPECT_NE(requests[0].Header("Content-Type"), requests[1].Header("Content-Type")) << "a fresh boundary each";
}

// Gives the thread on which the code after the co_await goes on. The uploader is held by reference
// and has to outlive the returned task.
Task<std::thread::id> uploadAndTellTheThread(LogUploader& uploader) {
    co_await uploader.HandleLogUploadAsync();
    co_return std::this_thread::get_id();
}

TEST_F(LogUploaderTest, AnUploadBegunOnTheUiThreadEndsThere) {
    WriteLog("Log - 20250307.log", "line\n");
    LogUploader uploader(Options());
    Testing::UiThread ui;
    const auto uiThread = ui.Run([] { return std::this_thread::get_id(); });
    // Starts the coroutine on the UI thread, but the Get() below blocks the test's thread.
    // Blocking the UI thread instead would keep it from running the rest of the coroutine.
    const auto upload = ui.Run([&uploader] { return uploadAndTellTheThread(uploader); });
    EXPECT_EQ(upload.Get(), uiThread);
}

TEST_F(LogUploaderTest, DisposingCancelsTheRequestUnderWay) {
    WriteLog("Log - 20250307.log", "line\n");
    // The server holds back its reply, so the request is still open when the uploader is disposed.
    server_.Respond(Reply::Stall());
    LogUploader uploader(Options());
    const auto upload = uploader.HandleLogUploadAsync();
    // Without this wait Dispose() could come before the request was sent, and the test would not
    // show that a running request is cancelled.
    ASSERT_TRUE(Testing::UiThread::WaitUntil([&] { return server_.Requests().size() == 1; }));
    uploader.Dispose();
    try {
        upload.Get();
        ADD_FAILURE() << "the upload succeeded";
    } catch (const Basic::InvalidOperationException& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "上传过程中发生错误: The HTTP request was cancelled: its client was disposed");
    }
}

TEST_F(LogUploaderTest, TheApplicationsUploaderSendsTheLocalLogFolderToTheConfiguredEndpoint) {
    const auto folder = localFolder.Path() / "Logs";
    fs::create_directories(folder);
    TempFolder::Write(folder / "Log - 20250307.log", "the application's log");
    // UseEndpoint is static and so applies beyond this one uploader. It is set before the uploader
    // is made without options and emptied again afterwards, so the address of this test's server
    // does not stay configured.
    LogUploader::UseEndpoint(server_.Origin(), "application-token");
    LogUploader uploader;
    uploader.HandleLogUploadAsync().Get();
    LogUploader::UseEndpoint("", "");
    EXPECT_EQ(SentLog(), "the application's log");
    EXPECT_EQ(server_.Requests().at(0).Header("Authorization"), "Bearer application-token");
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
