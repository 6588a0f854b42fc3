// The built program, headless, with a page that asks for a log upload: the newest log
// file, with the lines written just before, reaches a backend on the loopback address.

#include "ProgramRun.h"
#include "ScenarioProgram.h"
#include "fixtures/LoopbackHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// How many of `lines` tell of an upload refused while one is under way and three wait.
// The page's refused answers: the program's own lines of refusal are counted, not all written.
long refusedAnswers(const std::vector<std::string>& lines) {
    // Both texts are needed: the program's own error line holds the second one too, within
    // "日志上传失败", and the page's answers to successful uploads hold the first.
    return std::ranges::count_if(lines, [](const std::string& line) {
        return line.find("[Web]answer: ") != std::string::npos && line.find("上传失败") != std::string::npos;
    });
}

TEST(UploadEndToEnd, TheNewestLogWithItsLatestLinesReachesTheBackendAndItsAnswerThePage) {
    LoopbackHttpServer backend;
    // The id's key is in capitals here, yet the page is expected to get it as "uploadId", so the
    // test also covers a key in another case.
    backend.Respond(LoopbackHttpServer::Reply::Ok(
        R"({"UPLOADID":"261215A1B2C3","downloadUrl":"https://logs.example/d/secret-link","expiresAt":"2026-12-22"})"));

    const auto upload = ProgramRun::RunPage(
        "upload/index.html", {"DRAVIN_LOG_UPLOAD_ENDPOINT=" + backend.Origin(), "DRAVIN_LOG_UPLOAD_TOKEN=e2e-token"});

    ASSERT_TRUE(upload.outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(upload.outcome.status, 0);
    const auto requests = backend.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RequestLine, "POST /functions/v1/rapid-processor HTTP/1.1");
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer e2e-token");
    // Written a moment before the upload, well inside the log's flush interval.
    EXPECT_THAT(requests[0].Body, HasSubstr("WebMessageReceived, uploadLogs"));
    EXPECT_THAT(requests[0].Body, HasSubstr("Prepare logs finished"));
    EXPECT_THAT(
        upload.logLines,
        Contains(HasSubstr(R"([Web]answer: {"status":"success","data":{"uploadId":"261215A1B2C3",)"
                           R"("downloadUrl":"https://logs.example/d/secret-link","expiresAt":"2026-12-22"}})")));
    // The page's own line aside, neither the link nor the credential is logged.
    for (const auto& line : upload.logLines) {
        // The token may appear in no line, the page's included; the link is excused on "[Web]"
        // lines, because the page logs the answer it was given.
        EXPECT_THAT(line, Not(HasSubstr("e2e-token")));
        if (line.find("[Web]") == std::string::npos) {
            EXPECT_THAT(line, Not(HasSubstr("secret-link")));
        }
    }
}

TEST(UploadEndToEnd, WithoutAnAccessTokenNothingIsSentAndThePageIsToldWhy) {
    LoopbackHttpServer backend;
    // The endpoint is a listening server, so an empty request list means that nothing was sent and
    // not that nobody was there to receive it.
    const auto upload = ProgramRun::RunPage("upload/index.html", {"DRAVIN_LOG_UPLOAD_ENDPOINT=" + backend.Origin()});

    ASSERT_TRUE(upload.outcome.exited) << "the program did not end by itself";
    EXPECT_THAT(backend.Requests(), IsEmpty());
    EXPECT_THAT(upload.logLines,
                Contains(HasSubstr(R"([Web]answer: {"status":"error","data":{"message":)"
                                   R"("上传过程中发生错误: the log upload has no access token configured"}})")));
}

TEST(UploadEndToEnd, ControlCharactersInTheBackendsRefusalReachTheLogEscaped) {
    LoopbackHttpServer backend;
    // The body mixes single control bytes (1B, 07, 7F), two characters of several UTF-8 bytes (C2
    // 9B is U+009B, E2 80 A8 is the line separator U+2028) and a CR LF followed by text that would
    // then start a line of its own.
    backend.Respond(LoopbackHttpServer::Reply::Answer(
        503, "Service Unavailable", "denied\x1B]0;title\x07\x1B[2J\x7F\xC2\x9B\xE2\x80\xA8\r\nforged"));

    const auto upload = ProgramRun::RunPage(
        "upload/index.html", {"DRAVIN_LOG_UPLOAD_ENDPOINT=" + backend.Origin(), "DRAVIN_LOG_UPLOAD_TOKEN=e2e-token"});

    ASSERT_TRUE(upload.outcome.exited) << "the program did not end by itself";
    ASSERT_EQ(backend.Requests().size(), 1u);
    const std::string escaped = R"(denied\x1B]0;title\x07\x1B[2J\x7F\u009B\u2028\r\nforged)";
    EXPECT_THAT(upload.logLines, Contains(AllOf(HasSubstr("[ERR]"), HasSubstr("日志上传失败: "), HasSubstr(escaped))));
    // The page's line of the answer quotes the refusal too.
    EXPECT_THAT(upload.logLines, Contains(AllOf(HasSubstr("[Web]answer: "), HasSubstr(R"(\u009B\u2028)"))));
    for (const auto& line : upload.logLines) {
        // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so the Chinese text in
        // the log cannot match one of these three. U+009B is looked for as its whole pair below,
        // because 9B alone may be part of another character.
        EXPECT_EQ(line.find_first_of(std::string("\x1B\x07\x7F", 3)), std::string::npos) << line;
        EXPECT_THAT(line, Not(HasSubstr("\xC2\x9B")));
        EXPECT_THAT(line, Not(HasSubstr("\xE2\x80\xA8")));
        EXPECT_FALSE(line.starts_with("forged")) << "a line of the backend's own";
    }
}

TEST(UploadEndToEnd, ManyRequestsAtOnceUploadOneAtATimeAndThoseBeyondTheWaitingFewAreRefusedAtOnce) {
    LoopbackHttpServer backend;
    // The first upload is held until every request of the page has come: eight are refused.
    const auto upload =
        ProgramRun::RunPage("uploadmany/index.html",
                            {"DRAVIN_LOG_UPLOAD_ENDPOINT=" + backend.Origin(), "DRAVIN_LOG_UPLOAD_TOKEN=e2e-token"},
                            HangLimit, [&](const std::filesystem::path& local) {
                                // Set from here because the condition needs the run's log folder,
                                // which RunPage hands to this callback. [=] copies the path, so
                                // the condition does not depend on the callback's parameter when
                                // it is called later.
                                backend.Respond(LoopbackHttpServer::Reply::When(
                                    [=] { return refusedAnswers(ProgramRun::LogLines(local / "Logs")) >= 8; },
                                    LoopbackHttpServer::Reply::Ok(R"({"uploadId":"1"})")));
                            });

    ASSERT_TRUE(upload.outcome.exited) << "the program did not end by itself";
    EXPECT_EQ(backend.Requests().size(), 4u) << "one upload and the three that waited";
    // Four requests alone would not show that they came one after another; this does.
    EXPECT_EQ(backend.MostHeldAtOnce(), 1u);
    std::vector<std::string> answers;
    // Parsing and dumping again writes the keys in alphabetical order without blanks, hence "data"
    // before "status" in the texts below, whatever order the page logged.
    for (const auto& answer : ScenarioProgram::PageJson(upload.logLines, "answer: ")) answers.push_back(answer.dump());
    const std::string refused = R"({"data":{"message":"上传失败"},"status":"error"})";
    // The backend's reply holds only the id; the two fields it leaves out reach the page as null.
    const std::string uploaded = R"({"data":{"downloadUrl":null,"expiresAt":null,"uploadId":"1"},"status":"success"})";
    // The order is fixed by the held reply: no upload can succeed before the eighth refusal is in
    // the log.
    EXPECT_THAT(answers, ElementsAre(refused, refused, refused, refused, refused, refused, refused, refused, uploaded,
                                     uploaded, uploaded, uploaded));
    // Each refusal is written, or counted in a line of the second it came in.
    std::size_t written = 0;
    std::size_t counted = 0;
    const std::string countLine = " more lines of \"The log upload is refused\" in the last second were counted";
    for (const auto& line : upload.logLines) {
        if (line.find("[WRN]") == std::string::npos) continue;
        if (line.find("The log upload is refused: one is under way and 3 more wait their turn") != std::string::npos) {
            ++written;
        } else if (const auto at = line.find(countLine); at != std::string::npos) {
            // Cuts out the number in front of the found text. In "[WRN] 7 more lines of ..." `at`
            // is 7, the blank after the digit; searching back from 6 finds the blank at 5, so
            // `from` is 6 and the piece is "7". With no blank before it, npos + 1 wraps to 0, the
            // start of the line.
            const auto from = line.rfind(' ', at - 1) + 1;
            counted += std::stoul(line.substr(from, at - from));
        }
    }
    // How the eight split depends on timing, for example 1 written and 7 counted, so only their
    // sum is fixed.
    EXPECT_GE(written, 1u);
    EXPECT_EQ(written + counted, 8u);
}

TEST(UploadEndToEnd, OnlyAnHttpsOrLoopbackEndpointGetsTheTokenAndALoopbackOneNoProxy) {
    struct Case {
        std::string title;
        bool loopback;       // the backend's own origin, else a host off this machine
        std::string answer;  // the page's answer
    };
    const std::vector<Case> cases{
        {"loopback", true, R"({"status":"success","data":{"uploadId":"1","downloadUrl":null,"expiresAt":null}})"},
        {"off the machine", false,
         R"({"status":"error","data":{"message":"上传过程中发生错误: the log upload's endpoint must be https; plain )"
         R"(http is taken only for a loopback host, not for logs.velmora.test"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // New servers for each case, so that the requests counted belong to it alone.
        LoopbackHttpServer backend;
        backend.Respond(LoopbackHttpServer::Reply::Ok(R"({"uploadId":"1"})"));
        // What the environment names as the proxy would see a plain request in the clear.
        LoopbackHttpServer proxy;
        proxy.Respond(LoopbackHttpServer::Reply::Ok(R"({"uploadId":"1"})"));
        const std::string endpoint = c.loopback ? backend.Origin() : "http://logs.velmora.test";

        const auto upload = ProgramRun::RunPage(
            "upload/index.html", {"DRAVIN_LOG_UPLOAD_ENDPOINT=" + endpoint, "DRAVIN_LOG_UPLOAD_TOKEN=e2e-token",
                                  "http_proxy=" + proxy.Origin(), "no_proxy=", "NO_PROXY="});

        ASSERT_TRUE(upload.outcome.exited) << "the program did not end by itself";
        EXPECT_EQ(backend.Requests().size(), c.loopback ? 1u : 0u);
        // Other requests may pass through the proxy, so the list need not be empty; but none may
        // be the upload or carry a credential.
        for (const auto& request : proxy.Requests()) {
            EXPECT_THAT(request.RequestLine, Not(HasSubstr("rapid-processor")));
            EXPECT_THAT(request.Header("Authorization"), IsEmpty());
        }
        EXPECT_THAT(upload.logLines, Contains(HasSubstr("[Web]answer: " + c.answer)));
        // A refused endpoint must show up as an error of the program's own too, not only in the
        // page's answer.
        if (!c.loopback) {
            EXPECT_THAT(upload.logLines, Contains(AllOf(HasSubstr("[ERR]"),
                                                        HasSubstr("日志上传失败: 上传过程中发生错误: the log upload's "
                                                                  "endpoint must be https"))));
        }
    }
}

TEST(UploadEndToEnd, EachControllersDumpIsWrittenWithTheLogsOwnLineBreaksAndNoEmptyLine) {
    // Only an upload that can be sent writes the dumps.
    LoopbackHttpServer backend;
    backend.Respond(LoopbackHttpServer::Reply::Ok(R"({"uploadId":"1"})"));
    ScenarioProgram run(R"({"controllers": [{"model": "RowanPro"}]})", false, "dumps/index.html", {},
                        {"DRAVIN_LOG_UPLOAD_ENDPOINT=" + backend.Origin(), "DRAVIN_LOG_UPLOAD_TOKEN=e2e-token"});
    // The log is read only after the program has ended, so no line is still to come.
    ASSERT_TRUE(run.program->Wait(HangLimit).exited) << "the program did not end by itself";

    std::string text;
    for (const auto& file : std::filesystem::directory_iterator(run.local.Path() / "Logs")) {
        std::ifstream in(file.path(), std::ios::binary);
        // Binary mode keeps the line breaks as written. The files are joined in whatever order the
        // folder yields them.
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto dump = text.find("] #1 - ");
    ASSERT_NE(dump, std::string::npos) << text;
    // Searched from the dump's heading on; the leading line break in the text demands that the
    // profile starts a line.
    EXPECT_NE(text.find("\r\nProfile1: ", dump), std::string::npos) << "each profile on a line of its own";
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        // `at > 0` comes first, as a line feed at the very start has no byte before it.
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at " << at << ": " << text.substr(dump, 400);
        // An empty line shows as a second "\r\n" right after a line feed. After a line feed that
        // ends the text, at + 1 equals the size, which compare() accepts as an empty rest, so the
        // end does not count as an empty line.
        ASSERT_NE(text.compare(at + 1, 2, "\r\n"), 0) << "an empty line at " << at;
    }
}

}  // namespace
}  // namespace Dravin::Testing
