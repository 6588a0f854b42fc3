/*
 * Checks what reaches the log when the page sends text that is huge, forged, malformed or refused.
 * Each test builds a JSON message, passes it to Send and compares the captured log, the stored
 * settings or the page's calls with what it expects. The first test reads real log files instead,
 * because line endings and file count show only there. Indexes into the log depend on the exact
 * number of lines a message causes, so a new log line on these paths shifts them.
 */
#include "BridgeTest.h"

#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <set>
#include <string>

namespace Dravin::Testing {
namespace {

using Architecture::Logger::LogEventLevel;
using Architecture::Logger::UntrustedText;
using Entry = CapturedLog::Entry;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::size_t limit = UntrustedText::MaxLogBytes;

// Serializing through JSON escapes line breaks in the message and the URL, so the receiver gets
// them back as real control characters after parsing.
std::string webViewLog(const std::string& message, const std::string& url = "http://dravin.localhost/") {
    return nlohmann::ordered_json{{"action", "webViewLog"},
                                  {"payload", {{"level", "error"}, {"message", message}, {"url", url}}}}
        .dump();
}

// A nullptr payload becomes JSON null and a string becomes a JSON string.
std::string action(const std::string& name, const nlohmann::ordered_json& payload) {
    return nlohmann::ordered_json{{"action", name}, {"payload", payload}}.dump();
}

// Counts matches that do not overlap, since the search resumes after each one: "aa" is found twice
// in "aaaa". The part must not be empty, or the search would never advance.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

TEST_F(BridgeTest, HugeConsoleLinesStayOneBoundedLineEachAndRollNoFileAway) {
    TempFolder folder;
    const auto logs = folder.Path() / "Logs";
    std::filesystem::create_directories(logs);
    // An older file must already be there, or the test could not tell whether new lines push it
    // out.
    TempFolder::Write(logs / "Log - 20200101.log", "a month ago\r\n");
    Architecture::Logger::LogHelper::ConfigureLogger(logs);

    // Lines of 10 MB used to start a file each, so 32 of them rolled a month of files away.
    constexpr std::size_t lines = 3;
    std::string message(10'000'000, 'x');
    // The first break is at index 0, so an escaped one must appear right after the [Web] prefix
    // below.
    for (std::size_t at = 0; at < message.size(); at += 4096) message[at] = '\n';
    const std::string json = webViewLog(message);
    for (std::size_t i = 0; i < lines; ++i) Send(json);
    // Closing the logger first makes the file complete before it is read.
    Architecture::Logger::Log::CloseAndFlush();

    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) names.insert(entry.path().filename().string());
    // The old file plus a single new one. Erasing the old name leaves the new file as the first
    // element.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names.contains("Log - 20200101.log"));
    names.erase("Log - 20200101.log");
    const std::string written = TempFolder::ReadAll(logs / *names.begin());
    // One line feed and one carriage return per message means the only breaks are the line
    // endings; the thousands inside each message must have been escaped.
    EXPECT_EQ(count(written, "\n"), lines);
    EXPECT_EQ(count(written, "\r"), lines);
    EXPECT_EQ(count(written, "[ERR]"), lines);
    // The 1024 spare bytes per line leave room for the prefix, the escapes, the cut marker and the
    // URL.
    EXPECT_LT(written.size(), lines * (limit + 1024));

    const std::string line = written.substr(0, written.find("\r\n"));
    EXPECT_THAT(line, HasSubstr("] [Web]\\nxxx"));
    // The number left out is measured on the message as sent, before escaping lengthens it.
    EXPECT_TRUE(
        line.ends_with("… [" + std::to_string(message.size() - limit) + " bytes left out] (http://dravin.localhost/)"))
        << line.substr(line.size() - 80);
}

// The forged text imitates a complete log line after a line break. Each case takes it down another
// path: a console line with a break in its URL too, an unknown action, text that does not parse,
// and a setting value.
TEST_F(BridgeTest, PageTextCannotStartALineOfItsOwn) {
    const std::string forged = "x\r\n[2025-03-07 14:02:11.045] [INF] [1 @ 1] forged";
    const std::string escaped = "x\\r\\n[2025-03-07 14:02:11.045] [INF] [1 @ 1] forged";
    struct Case {
        std::string json;
        Entry expected;
    };
    for (const Case& c : {
             Case{webViewLog(forged, "u\nv"), {LogEventLevel::Error, "[Web]" + escaped + " (u\\nv)"}},
             Case{action(forged, nullptr),
                  {LogEventLevel::Warning,
                   "unexpected action: " + escaped + ", actions: " + Services::WebMessageService::ActionNames()}},
             Case{"not json " + forged, {LogEventLevel::Warning, "unexpected message: not json " + escaped}},
             Case{action("setLanguage", forged), {LogEventLevel::Information, "Set language code: " + escaped}},
         }) {
        SCOPED_TRACE(c.json);
        const auto before = Log().size();
        Send(c.json);
        const auto entries = Log();
        ASSERT_GT(entries.size(), before);
        // Only lines added by this case are searched, and other lines may stand beside the
        // expected one.
        EXPECT_THAT(std::vector<Entry>(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end()),
                    ::testing::Contains(c.expected));
        for (const auto& entry : entries) EXPECT_EQ(entry.second.find_first_of("\r\n"), std::string::npos);
    }
}

TEST_F(BridgeTest, AFailureQuotingThePageIsCutToo) {
    // The address is no URI; its failure text quotes all of it.
    const std::string link = "http://exa mple.com/\n" + std::string(1'000'000, 'a');
    const std::string json = action("openLink", {{"content", link}});
    Send(json);
    const auto entries = Log();
    // Counts from the start of the test, so nothing may be logged before the message is sent.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1], (Entry{LogEventLevel::Warning, "unexpected message: " + UntrustedText::ForLog(json)}));
    EXPECT_EQ(entries[2].first, LogEventLevel::Error);
    EXPECT_THAT(entries[2].second, HasSubstr("Invalid URI: \"http://exa mple.com/\\naaa"));
    EXPECT_THAT(entries[2].second, HasSubstr(" bytes left out]"));
    // The failure text is bounded as a whole, with 64 bytes to spare for what surrounds the kept
    // part.
    EXPECT_LT(entries[2].second.size(), limit + 64);
}

TEST_F(BridgeTest, PastTheirBudgetThePagesLinesAreCountedAndTheProgramsOwnAreStillWritten) {
    const auto announced = [this] {
        for (const auto& entry : Log()) {
            if (entry.second.starts_with("The page's log lines used up their budget")) return true;
        }
        return false;
    };
    const std::string message(60'000, 'm');
    int sent = 0;
    // The cap of 100 ends the loop even if the announcement never comes.
    while (!announced() && sent < 100) {
        Send(webViewLog(message));
        ++sent;
    }
    ASSERT_TRUE(announced()) << sent << " console lines of 60 KB written";
    // At most 19 messages may pass before the announcement, which is 1,140,000 characters of
    // message text.
    EXPECT_LT(sent, 20);

    // Every line that quotes the page draws on the same budget; the program's own do not.
    const auto before = Log().size();
    Send(webViewLog("after the flood"));
    Send(action("HelloFromAnothorSide", nullptr));
    Send("not json");
    Send(action("setLanguage", "de-DE"));
    Send(action("openLink", {{"content", "file:///etc/passwd"}}));
    const auto entries = Log();
    // Five messages leave exactly two lines, both naming just a known action. Comparing the whole
    // range also catches a page line that slips through.
    EXPECT_EQ(std::vector<Entry>(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end()),
              (std::vector<Entry>{{LogEventLevel::Debug, "WebMessageReceived, setLanguage"},
                                  {LogEventLevel::Debug, "WebMessageReceived, openLink"}}));
    // The actions themselves still run.
    EXPECT_EQ(Stored("Lang"), "de-DE");
    // The page is still told of the refusal with the full address, although the log line about it
    // was dropped.
    EXPECT_THAT(page_.Script(), ::testing::Contains(HasSubstr("Cannot open the link: file:///etc/passwd")));
}

TEST_F(BridgeTest, ARefusedSettingIsLoggedWithItsKeyAndSize) {
    const auto temporary = settings_->Container()->File().string() + ".tmp";
    struct Case {
        std::string name;
        std::string payload;
        std::string reason;
    };
    for (const Case& c : {
             // One byte above the maximum, the smallest value that is refused for its size.
             Case{"too big", std::string(Platform::Storage::ApplicationDataContainer::MaxValueBytes + 1, 'v'),
                  "refuses the value of \"Config\""},
             // A folder where the temporary file goes: the write fails, the text names neither key nor size.
             Case{"not written", "small enough", "Cannot create the temporary settings file"},
         }) {
        SCOPED_TRACE(c.name);
        // The folder must exist before the message is sent, because its name blocks the temporary
        // file. It is removed afterwards; in the other case there is nothing to remove, which is
        // no error.
        if (c.name == "not written") std::filesystem::create_directory(temporary);
        ForgetRepeatedLines();
        const auto before = Log().size();
        Send(action("setConfig", c.payload));
        std::filesystem::remove(temporary);

        const auto entries = Log();
        ASSERT_EQ(entries.size(), before + 4);
        EXPECT_EQ(entries[before + 1].first, LogEventLevel::Warning);
        // The size is that of the bare value without JSON quotes: "small enough" is reported as 12
        // bytes.
        EXPECT_THAT(entries[before + 1].second,
                    StartsWith("The setting Config (" + std::to_string(c.payload.size()) + " bytes) was not stored: "));
        EXPECT_THAT(entries[before + 1].second, HasSubstr(c.reason));
        EXPECT_THAT(entries[before + 2].second, StartsWith("unexpected message: "));
        EXPECT_EQ(Stored("Config"), "<none>");
    }
}

}  // namespace
}  // namespace Dravin::Testing
