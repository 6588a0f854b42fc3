/*
 * Sends copy and paste messages through the bridge to a scripted clipboard and checks the answers
 * to the page, the log lines and the moment of each clipboard access. The fixture installs the
 * clipboard and the UI dispatcher for the whole process and takes them out again afterwards.
 * Pauses between attempts run on manual timers: SendInVirtualTime alternates between draining the
 * UI thread and advancing a millisecond until the message is dealt with, so access times can be
 * compared exactly. The log grows over a whole test, so table cases note its length first and look
 * at what was added.
 */
#include "BridgeTest.h"

#include "Core/Architecture/Basic/Cryptography.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Platform/Storage/Clipboard.h"
#include "Platform/Storage/ClipboardException.h"
#include "Platform/Storage/StandardDataFormats.h"
#include "fixtures/FakeClipboard.h"
#include "fixtures/ManualTimerService.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Architecture::Basic::Cryptography;
using Architecture::Logger::LogEventLevel;
using Platform::Storage::ClipboardException;
using Platform::Storage::StandardDataFormats;
using Entry = CapturedLog::Entry;
using Access = FakeClipboard::Access;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The clipboard actions on a scripted clipboard, their pauses in virtual time.
class ClipboardActionTest : public BridgeTest {
protected:
    ClipboardActionTest() {
        // The cipher has to be configured before a test calls Encrypt itself to work out the text
        // it expects on the clipboard.
        Models::SystemConfiguration::Current().ConfigureTextCipher();
        Platform::AppModel::CoreApplication::SetMainViewDispatcher(ui_.Dispatcher());
        Platform::Storage::Clipboard::SetCurrent(clipboard_);
    }
    ~ClipboardActionTest() override {
        // The destructor's body runs before the members go, so the process-wide clipboard and
        // dispatcher are cleared while clipboard_ and ui_ still exist.
        Platform::Storage::Clipboard::SetCurrent(nullptr);
        Platform::AppModel::CoreApplication::SetMainViewDispatcher(nullptr);
    }

    // Deals with the message to its end, moving virtual time on a millisecond at a time
    // once the UI thread has nothing left to do.
    void SendInVirtualTime(const std::string& json) {
        auto done = Deliver(json);
        // The limit of ten virtual seconds turns an action that hangs into a failed test instead
        // of an endless loop. It is measured on the fixture's clock, so several sends in one test
        // share it.
        while (!done.IsCompleted() && time_.Timers().Now() < 10s) {
            // Several drains for each millisecond, because work done in one pass may queue more
            // for the UI thread. Moving time on too early would shift the access times that the
            // tests compare to the millisecond.
            for (int i = 0; i < 4; ++i) ui_.Drain();
            time_.Timers().Advance(1ms);
        }
        ASSERT_TRUE(done.IsCompleted()) << "the action never ended";
        done.Get();
    }

    // The log without the bridge's own "WebMessageReceived" lines.
    std::vector<Entry> ActionLog() const {
        std::vector<Entry> entries;
        for (auto& entry : Log()) {
            // Also the lines that count the ones not written.
            if (entry.second.find("WebMessageReceived") == std::string::npos) entries.push_back(entry);
        }
        return entries;
    }

    std::vector<std::string> Answers() const { return page_.Script(); }

    static std::vector<std::chrono::nanoseconds> Times(const std::vector<Access>& accesses) {
        std::vector<std::chrono::nanoseconds> times;
        for (const auto& access : accesses) times.push_back(access.time);
        return times;
    }

    // Declared before clipboard_, whose clock reads it, so it is built first and destroyed last.
    ManualTimeScope time_;
    std::shared_ptr<FakeClipboard> clipboard_ =
        std::make_shared<FakeClipboard>([this] { return time_.Timers().Now(); });
};

TEST_F(ClipboardActionTest, ACopyIsEncipheredUnlessAskedForTheOriginalAndVerifiedByReadingBack) {
    struct Case {
        std::string payload;
        std::string onClipboard;
        Entry debugLine;
    };
    // The clipboard is compared with this separately enciphered text, so the test relies on equal
    // content giving equal cipher text.
    const std::string cipher = Cryptography::Encrypt("abc");
    for (const Case& c : {
             // With oringinal true the text goes out as it is, and the debug line gives its
             // length, 3, but not the text. The enciphered cases do log what was written, since
             // that is the cipher text.
             Case{R"({"content":"abc","oringinal":true})",
                  "abc",
                  {LogEventLevel::Debug, "copyToClipboard, target length:3"}},
             Case{R"({"content":"abc","oringinal":false})",
                  cipher,
                  {LogEventLevel::Debug, "copyToClipboard, target length:24, target content: " + cipher}},
             Case{R"("{\"content\":\"abc\"}")",
                  cipher,
                  {LogEventLevel::Debug, "copyToClipboard, target length:24, target content: " + cipher}},
         }) {
        SCOPED_TRACE(c.payload);
        ForgetRepeatedLines();
        page_.Clear();
        // Taken after the page is cleared but before the send, so log[before] is the first line
        // this case adds and earlier cases do not count.
        const auto before = ActionLog().size();
        SendInVirtualTime(R"({"action":"copyToClipboard","payload":)" + c.payload + "}");
        EXPECT_EQ(clipboard_->Text(), c.onClipboard);
        EXPECT_THAT(Answers(), ElementsAre(R"(sendFromBackend(copyComplete,{"result":true}))"));
        const auto log = ActionLog();
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(log[before], c.debugLine);
    }
    // Pins the length that the expected debug lines above spell out as 24.
    EXPECT_EQ(cipher.size(), 24u);
}

TEST_F(ClipboardActionTest, AHugeCopyIsWholeOnTheClipboardAndCutInTheLog) {
    // Eight MiB, 8,388,608 bytes, which must pass whole through message, cipher and clipboard
    // while the log keeps just its first part.
    const std::string content(8 * 1024 * 1024, 'c');
    const std::string cipher = Cryptography::Encrypt(content);
    const auto before = ActionLog().size();
    SendInVirtualTime(R"({"action":"copyToClipboard","payload":{"content":")" + content + R"("}})");
    EXPECT_EQ(clipboard_->Text(), cipher);
    EXPECT_THAT(Answers(), ElementsAre(R"(sendFromBackend(copyComplete,{"result":true}))"));
    const auto log = ActionLog();
    ASSERT_EQ(log.size(), before + 1);
    // The limit applies to the logged content alone: the words before it are not counted, exactly
    // this many bytes of cipher text follow, and the note gives the rest as cipher.size() - kept.
    const std::size_t kept = Architecture::Logger::UntrustedText::MaxLogBytes;
    const Entry expected{LogEventLevel::Debug, "copyToClipboard, target length:" + std::to_string(cipher.size()) +
                                                   ", target content: " + cipher.substr(0, kept) + "… [" +
                                                   std::to_string(cipher.size() - kept) + " bytes left out]"};
    // Compared with == inside EXPECT_TRUE so that a mismatch prints the length of the line and not
    // two very long texts, as EXPECT_EQ would.
    EXPECT_TRUE(log[before] == expected) << log[before].second.size() << " bytes";
}

TEST_F(ClipboardActionTest, ACopyThenAPasteGivesBackTheContent) {
    const std::string content =
        "{\"name\":\"配置 1\",\"keys\":[1,2,3],\"note\":\"longer than one block of the cipher\"}";
    // The content holds quotation marks of its own, so dump turns it into a properly escaped JSON
    // string before it is put into the message.
    SendInVirtualTime(R"({"action":"copyToClipboard","payload":{"content":)" + nlohmann::json(content).dump() + "}}");
    EXPECT_NE(clipboard_->Text(), content);
    page_.Clear();
    SendInVirtualTime(R"({"action":"pasteFromClipboard"})");
    const auto calls = page_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].action, "pasteFromClipboard");
    // Compared as JSON values, so the escaping used on the way to the page plays no part, only the
    // content that came back.
    EXPECT_EQ(calls[0].payload, (nlohmann::ordered_json{{"content", content}}));
    // The two characters come from the copied content, so finding them in an action's log line
    // would mean that the plain text was logged.
    for (const auto& entry : ActionLog()) EXPECT_THAT(entry.second, Not(HasSubstr("配置")));
}

TEST_F(ClipboardActionTest, AHeldClipboardIsTriedThreeTimesWithGrowingPauses) {
    struct Case {
        std::string name;
        // The number of accesses that fail before the clipboard is free. With 3 the attempts are
        // used up; with 2 the third write succeeds.
        int held;
        bool result;
        std::vector<std::chrono::nanoseconds> accessTimes;
    };
    // The pauses are 100 ms and then 200 ms, so the writes fall at 0, 100 and 300. A write that
    // succeeds is read back 50 ms later, at 350, and one that never does leaves no read at all.
    for (const Case& c : {
             // Three writes, none getting through.
             Case{"held throughout", 3, false, {0ms, 100ms, 300ms}},
             // The third write gets through and is read back after the settle pause.
             Case{"free at the third attempt", 2, true, {0ms, 100ms, 300ms, 350ms}},
         }) {
        SCOPED_TRACE(c.name);
        ForgetRepeatedLines();
        // Virtual time runs on from one case to the next, so each case gets a new clipboard whose
        // clock starts at zero. Without that the second case's times would be offset by the first
        // case's.
        auto clipboard = std::make_shared<FakeClipboard>(
            [this, start = time_.Timers().Now()] { return time_.Timers().Now() - start; });
        Platform::Storage::Clipboard::SetCurrent(clipboard);
        clipboard->FailNext(c.held, ClipboardException::CLIPBRD_E_CANT_OPEN);
        page_.Clear();
        const auto before = ActionLog().size();

        SendInVirtualTime(R"({"action":"copyToClipboard","payload":{"content":"abc","oringinal":true}})");

        EXPECT_THAT(Times(clipboard->Accesses()), ::testing::ElementsAreArray(c.accessTimes));
        EXPECT_THAT(
            Answers(),
            ElementsAre("sendFromBackend(copyComplete,{\"result\":" + std::string(c.result ? "true" : "false") + "})"));
        const auto log = ActionLog();
        // The extra one skips the debug line about the target length, which the copy writes before
        // its first attempt. What remains are the lines about the attempts.
        std::vector<Entry> lines(log.begin() + static_cast<std::ptrdiff_t>(before) + 1, log.end());
        std::vector<std::string> expected;
        for (int attempt = 1; attempt <= c.held; ++attempt) {
            const std::string n = std::to_string(attempt);
            ASSERT_GE(lines.size(), 2u * attempt);
            EXPECT_EQ(lines[2 * (attempt - 1)],
                      (Entry{LogEventLevel::Warning, "Clipboard operation failed on attempt " + n +
                                                         ": OpenClipboard failed: the clipboard is held by another "
                                                         "application"}));
            EXPECT_EQ(lines[2 * (attempt - 1) + 1].first, LogEventLevel::Warning);
            EXPECT_THAT(lines[2 * (attempt - 1) + 1].second, HasSubstr("Clipboard access attempt " + n + " failed: "));
            EXPECT_THAT(lines[2 * (attempt - 1) + 1].second, HasSubstr("ClipboardException: OpenClipboard failed"));
        }
        // Two held attempts followed by a success leave 4 lines. Three leave 6 and a closing
        // error, 7 in all.
        if (c.result) {
            EXPECT_EQ(lines.size(), 2u * c.held);
        } else {
            ASSERT_EQ(lines.size(), 2u * c.held + 1);
            EXPECT_EQ(lines.back(), (Entry{LogEventLevel::Error, "Failed to set clipboard after 3 attempts"}));
        }
    }
}

TEST_F(ClipboardActionTest, AWriteThatFailsOtherwiseOrReadsBackDifferentlyIsNotTriedAgain) {
    // A code other than CLIPBRD_E_CANT_OPEN ends the copy at its first write, since only a held
    // clipboard is worth waiting for.
    clipboard_->FailNext(1, ClipboardException::E_FAIL);
    SendInVirtualTime(R"({"action":"copyToClipboard","payload":{"content":"abc","oringinal":true}})");
    EXPECT_EQ(clipboard_->Accesses().size(), 1u);
    EXPECT_THAT(ActionLog(), Contains(Entry{LogEventLevel::Warning,
                                            "Clipboard operation failed on attempt 1: The clipboard cannot be read"}));

    // Swaps the text right after the write, as if another application had copied in between, so
    // the read-back finds something else.
    clipboard_->AfterWrite([](FakeClipboard& clipboard) { clipboard.HoldText("another application's text"); });
    SendInVirtualTime(R"({"action":"copyToClipboard","payload":{"content":"abc","oringinal":true}})");
    // One access from the failed write above plus the write and the read-back here. A retry of
    // either copy would raise the count.
    EXPECT_EQ(clipboard_->Accesses().size(), 3u);  // one write, one read-back

    EXPECT_THAT(Answers(), ElementsAre(R"(sendFromBackend(copyComplete,{"result":false}))",
                                       R"(sendFromBackend(copyComplete,{"result":false}))"));
    // Both copies are answered with false but leave no error line, unlike a copy that has used up
    // its three attempts.
    for (const auto& entry : ActionLog()) EXPECT_NE(entry.first, LogEventLevel::Error) << entry.second;
}

TEST_F(ClipboardActionTest, APayloadThatIsNotTheRecordAnswersFalse) {
    // An array, a string that is not JSON, and a record whose content is not a string. The second
    // differs from the string payload accepted in the copy test, which held a record as JSON text.
    for (const std::string payload : {"[1,2]", R"("plain text")", R"({"content":["abc"]})"}) {
        SCOPED_TRACE(payload);
        ForgetRepeatedLines();
        page_.Clear();
        const auto before = ActionLog().size();
        SendInVirtualTime(R"({"action":"copyToClipboard","payload":)" + payload + "}");
        EXPECT_THAT(Answers(), ElementsAre(R"(sendFromBackend(copyComplete,{"result":false}))"));
        const auto log = ActionLog();
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(log.back().first, LogEventLevel::Error);
    }
    // The payload is refused before the clipboard is touched, so whatever the user had on it
    // stays.
    EXPECT_THAT(clipboard_->Accesses(), IsEmpty());
}

TEST_F(ClipboardActionTest, APasteAnswersEmptyContentUnlessTheClipboardHoldsOurText) {
    struct Case {
        std::string name;
        std::function<void(FakeClipboard&)> hold;
        std::string content;
        std::vector<Entry> log;
    };
    // Has 25 characters, the length expected in the debug line further down. It is no cipher text,
    // so a paste must answer with empty content.
    const std::string foreign = "a password from elsewhere";
    for (const Case& c : {
             Case{"our text",
                  [](FakeClipboard& cb) { cb.HoldText(Cryptography::Encrypt("abc")); },
                  "abc",
                  {{LogEventLevel::Debug, "pasteFromClipboard, text length:24"}}},
             Case{"our text wrapped by an editor",
                  [](FakeClipboard& cb) {
                      const std::string cipher = Cryptography::Encrypt("abc");
                      // The line breaks add 2 + 2 characters to the 24, hence the logged length of
                      // 28; the indented case has 2 + 24 + 1 = 27. The length is that of the text
                      // as held, before the white space is dropped for deciphering.
                      cb.HoldText(cipher.substr(0, 12) + "\r\n" + cipher.substr(12) + "\r\n");
                  },
                  "abc",
                  {{LogEventLevel::Debug, "pasteFromClipboard, text length:28"}}},
             Case{"our text indented and ended by a line break",
                  [](FakeClipboard& cb) { cb.HoldText("  " + Cryptography::Encrypt("abc") + "\n"); },
                  "abc",
                  {{LogEventLevel::Debug, "pasteFromClipboard, text length:27"}}},
             Case{"nothing", [](FakeClipboard& cb) { cb.HoldFormats({}); }, "", {}},
             Case{"a picture",
                  [](FakeClipboard& cb) { cb.HoldFormats({std::string(StandardDataFormats::Bitmap)}); },
                  "",
                  {}},
             Case{"no view",
                  [](FakeClipboard& cb) { cb.GiveNoView(); },
                  "",
                  {{LogEventLevel::Warning, "dataPackageView returns null"}}},
         }) {
        SCOPED_TRACE(c.name);
        ForgetRepeatedLines();
        // The same clipboard serves the whole table, and each case sets what it holds before the
        // paste.
        c.hold(*clipboard_);
        page_.Clear();
        const auto before = ActionLog().size();
        SendInVirtualTime(R"({"action":"pasteFromClipboard","payload":{"ignored":true}})");
        EXPECT_THAT(Answers(), ElementsAre("sendFromBackend(pasteFromClipboard,{\"content\":\"" + c.content + "\"})"));
        const auto log = ActionLog();
        // The lines are compared as a whole list, so an empty clipboard or a picture must leave no
        // line at all, while a missing view leaves one warning.
        EXPECT_EQ(std::vector<Entry>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()), c.log);
    }

    // Kept out of the table because just the level of the second line is fixed here, not its
    // wording, and because no line may contain the foreign text.
    clipboard_->HoldText(foreign);
    page_.Clear();
    const auto before = ActionLog().size();
    SendInVirtualTime(R"({"action":"pasteFromClipboard"})");
    EXPECT_THAT(Answers(), ElementsAre(R"(sendFromBackend(pasteFromClipboard,{"content":""}))"));
    const auto log = ActionLog();
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before], (Entry{LogEventLevel::Debug, "pasteFromClipboard, text length:25"}));
    EXPECT_EQ(log[before + 1].first, LogEventLevel::Error);
    for (const auto& entry : log) EXPECT_THAT(entry.second, Not(HasSubstr(foreign)));
}

TEST_F(ClipboardActionTest, CopiesAndPastesRunOneAtATimeAndRequestsBeyondTheWaitingFewAreRefusedAtOnce) {
    // One request under way plus those allowed to wait. The warning below speaks of 3 waiting,
    // which makes 4 admitted.
    constexpr std::size_t admitted = 1 + Services::WebMessageService::MaxWaitingClipboardRequests;
    std::vector<Architecture::Async::Task<>> requests;
    for (std::size_t i = 0; i < admitted; ++i) {
        // Each copy carries its own number, so the text left on the clipboard at the end tells
        // which one ran last. Virtual time stands still during these calls, so the first copy
        // cannot get past its settle pause.
        requests.push_back(Deliver(R"({"action":"copyToClipboard","payload":{"content":"c)" + std::to_string(i) +
                                   R"(","oringinal":true}})"));
    }
    const auto refusedCopy = Deliver(R"({"action":"copyToClipboard","payload":{"content":"late","oringinal":true}})");
    const auto refusedPaste = Deliver(R"({"action":"pasteFromClipboard"})");
    // Time is not advanced while waiting here, so the two refusals can be answered only if they
    // depend on no timer and on none of the admitted copies.
    ASSERT_TRUE(UiThread::WaitUntil([&] { return refusedCopy.IsCompleted() && refusedPaste.IsCompleted(); }))
        << "the requests beyond the line were not answered at once";
    ui_.Drain();
    EXPECT_THAT(Answers(), ElementsAre(R"(sendFromBackend(copyComplete,{"result":false}))",
                                       R"(sendFromBackend(pasteFromClipboard,{"content":""}))"));
    const auto warnings = [&] {
        std::vector<Entry> found;
        // The temporary log lives until the end of this statement, and found gets copies of its
        // entries, so nothing refers to it afterwards.
        std::ranges::copy_if(ActionLog(), std::back_inserter(found),
                             [](const Entry& entry) { return entry.first == LogEventLevel::Warning; });
        return found;
    };
    // Two requests were refused but one line is written: the paste's refusal is of the same kind
    // and falls in the same virtual second, so it is merely counted.
    EXPECT_THAT(warnings(), ElementsAre(Entry{LogEventLevel::Warning,
                                              "The clipboard request copyToClipboard is refused: one is under way and "
                                              "3 more wait their turn"}));

    // The same stepping as in SendInVirtualTime, but for all the admitted requests together, since
    // they finish one after another.
    while (time_.Timers().Now() < 10s && !std::ranges::all_of(requests, [](auto& r) { return r.IsCompleted(); })) {
        for (int i = 0; i < 4; ++i) ui_.Drain();
        time_.Timers().Advance(1ms);
    }
    for (auto& request : requests) request.Get();
    ui_.Drain();
    // Each copy is written and read back before the next one starts.
    std::vector<Access::Kind> kinds;
    for (const auto& access : clipboard_->Accesses()) kinds.push_back(access.kind);
    // Four pairs of write and read. Two writes next to each other would mean that a copy had
    // started before the one ahead of it was verified.
    EXPECT_EQ(kinds, std::vector<Access::Kind>({Access::Write, Access::Read, Access::Write, Access::Read, Access::Write,
                                                Access::Read, Access::Write, Access::Read}));
    // With 4 admitted this is "c3", the last one delivered, so the waiting copies were not
    // overtaken by it.
    EXPECT_EQ(clipboard_->Text(), "c" + std::to_string(admitted - 1));
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), admitted + 2);
    const std::string copied = R"(sendFromBackend(copyComplete,{"result":true}))";
    // The first two answers are the refusals, sent while the admitted copies were still at work;
    // the four after them are the completed copies.
    for (std::size_t i = 2; i < answers.size(); ++i) EXPECT_EQ(answers[i], copied);
    // The refused paste is counted and said with the second's end.
    time_.Timers().Advance(1s);
    EXPECT_EQ(warnings().back(), (Entry{LogEventLevel::Warning, "1 more lines of \"The clipboard request is refused\" "
                                                                "in the last second were counted, not written"}));
}

TEST_F(ClipboardActionTest, APasteFromAHeldClipboardGivesUpAfterThreeReads) {
    clipboard_->HoldText(Cryptography::Encrypt("abc"));
    // As many failures as there are attempts, so no read gets through and the text that is there
    // is not returned.
    clipboard_->FailNext(3, ClipboardException::CLIPBRD_E_CANT_OPEN);
    SendInVirtualTime(R"({"action":"pasteFromClipboard"})");

    // The same pauses as for a copy, 100 ms and then 200 ms, but with no fourth access, because a
    // paste has nothing to read back.
    EXPECT_THAT(Times(clipboard_->Accesses()), ElementsAre(0ms, 100ms, 300ms));
    // The page still gets its answer, with the same empty content as for a clipboard that holds
    // nothing of ours; the log alone tells the two apart.
    EXPECT_THAT(Answers(), ElementsAre(R"(sendFromBackend(pasteFromClipboard,{"content":""}))"));
    const std::string held = "OpenClipboard failed: the clipboard is held by another application";
    EXPECT_THAT(ActionLog(), ElementsAre(Entry{LogEventLevel::Warning, "Clipboard read failed on attempt 1: " + held},
                                         Entry{LogEventLevel::Warning, "Clipboard read attempt 1 failed: " + held},
                                         Entry{LogEventLevel::Warning, "Clipboard read failed on attempt 2: " + held},
                                         Entry{LogEventLevel::Warning, "Clipboard read attempt 2 failed: " + held},
                                         Entry{LogEventLevel::Warning, "Clipboard read failed on attempt 3: " + held},
                                         Entry{LogEventLevel::Warning, "Clipboard read attempt 3 failed: " + held},
                                         Entry{LogEventLevel::Error, "Failed to read clipboard after 3 attempts"}));
}

}  // namespace
}  // namespace Dravin::Testing
