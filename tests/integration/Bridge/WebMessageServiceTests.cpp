/*
 * Posts messages to the bridge as the page would, in JSON, and checks what each one does to the
 * page, the launcher, the settings store and the log. A known action is logged and run; a message
 * that fails leaves a warning with its text and an error with the reason, and the page hears
 * nothing of it. Send serves where the outcome is read straight after, Deliver where a test has to
 * act while the request is still open. The log keeps growing within a test, so loops remember its
 * size, and they call ForgetRepeatedLines where a held-back repeat would upset the count.
 */
#include "BridgeTest.h"

#include "Core/Environment/Utils.h"
#include "Core/Models/KeyStateArgs.h"
#include "TestLocalFolder.h"
#include "fixtures/HangLimit.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/PageGreeting.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace Dravin::Testing {
namespace {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using Architecture::Event::EventBus;
using Architecture::Event::Object;
using Architecture::Logger::LogEventLevel;
using Entry = CapturedLog::Entry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The debug line for a message whose action was found. Messages without a usable action, unknown
// actions and webViewLog leave no such line.
Entry received(const std::string& action) { return {LogEventLevel::Debug, "WebMessageReceived, " + action}; }

// None of these messages gets as far as an action, so there is no line of receipt: just the
// warning with the raw text and the error that names the exception and its cause.
TEST_F(BridgeTest, AMessageThatCannotBeDispatchedIsLoggedTwiceAndAnsweredWithNothing) {
    struct Case {
        std::string json;
        std::string failure;
    };
    for (const Case& c : {
             Case{"not json at all", "not valid JSON"},
             Case{"[1,2]", "must hold an object"},
             Case{R"("a posted string")", "must hold an object"},
             Case{R"({"payload":1})", "has no \"action\""},
             Case{R"({"action":null,"payload":1})", "JSON key 'action' must hold a string"},
         }) {
        SCOPED_TRACE(c.json);
        // Each round writes the same two kinds of line; without this, later rounds would have them
        // counted instead of written and the check for two new entries would fail.
        ForgetRepeatedLines();
        const auto before = Log().size();
        Send(c.json);
        const auto entries = Log();
        ASSERT_EQ(entries.size(), before + 2);
        EXPECT_EQ(entries[before], (Entry{LogEventLevel::Warning, "unexpected message: " + c.json}));
        EXPECT_EQ(entries[before + 1].first, LogEventLevel::Error);
        EXPECT_THAT(entries[before + 1].second, HasSubstr("FormatException"));
        EXPECT_THAT(entries[before + 1].second, HasSubstr(c.failure));
    }
    // Checked once after the loop, as the page is not cleared between the rounds.
    EXPECT_THAT(page_.Calls(), IsEmpty());
}

// An unknown action is no failure: the single warning lists the known names, and no exception line
// follows.
TEST_F(BridgeTest, AnUnknownActionGivesOneWarningWithEveryActionInTableOrder) {
    Send(R"({"action":"HelloFromAnothorSide"})");
    EXPECT_THAT(Log(),
                ElementsAre(Entry{LogEventLevel::Warning,
                                  "unexpected action: HelloFromAnothorSide, actions: " + std::string(GreetingAction) +
                                      ",openLink,commonReq,copyToClipboard,pasteFromClipboard,"
                                      "setLanguage,openDevTool,openLogFolder,switchTheme,setConfig,loadConfig,"
                                      "webViewLog,redirectToLegacyApp,exitApp,uploadLogs,switchDeveloperMode"}));
    EXPECT_THAT(page_.Calls(), IsEmpty());
}

TEST_F(BridgeTest, AFloodOfMessagesWritesEachKindOfLineOnceASecondWithTheCount) {
    const auto counts = std::make_shared<ManualTimerService>();
    // Put in place before the first message, so that no real second can end during the loop and
    // split the counts.
    Architecture::Logger::RepeatedLines::SetCurrent(Architecture::Logger::RepeatedLines::Create(counts));
    // Of 200 equal lines the first is written and 199 are counted. Lines of receipt are counted
    // for each action, unexpected ones under the common title "unexpected action".
    for (int i = 0; i < 200; ++i) {
        Send(R"({"action":"loadConfig"})");
        Send(R"({"action":"nothing of ours"})");
    }
    // Ends the second in which the flood came and thereby writes both count lines.
    counts->Advance(Architecture::Logger::RepeatedLines::Second);
    // After a quiet second a message has its line again.
    counts->Advance(Architecture::Logger::RepeatedLines::Second);
    Send(R"({"action":"loadConfig"})");

    const std::string unexpected =
        "unexpected action: nothing of ours, actions: " + Services::WebMessageService::ActionNames();
    EXPECT_THAT(Log(), ElementsAre(received("loadConfig"), Entry{LogEventLevel::Warning, unexpected},
                                   Entry{LogEventLevel::Debug, "199 more lines of \"WebMessageReceived, loadConfig\" "
                                                               "in the last second were counted, not written"},
                                   Entry{LogEventLevel::Warning, "199 more lines of \"unexpected action\" in the last "
                                                                 "second were counted, not written"},
                                   received("loadConfig")));
}

// The answer is compared as text, so the order of the keys is checked too. With nothing stored,
// the theme is dark and the config is the text {}.
TEST_F(BridgeTest, TheGreetingIsAnsweredWithTheHostInfoInDeclaredOrder) {
    // The override goes in front of this list and nothing is filtered out, so fr-FR appears twice:
    // fr-FR, en-US, fr-FR.
    Platform::Storage::GlobalizationPreferences::OverrideLanguages(std::vector<std::string>{"en-US", "fr-FR"});
    Platform::Storage::ApplicationLanguages::PrimaryLanguageOverride("fr-FR");
    Send(GreetingMessage());
    // The override is static and would reach other tests, so it is changed back before any check
    // can fail.
    Platform::Storage::ApplicationLanguages::PrimaryLanguageOverride("");

    const std::string version = Environment::Utils::GetAppVersion();
    EXPECT_THAT(page_.Script(), ElementsAre("sendFromBackend(helloFromBackend,{\"AppVersion\":\"" + version +
                                            "\",\"IsInXBox\":false,\"Languages\":[\"fr-FR\",\"en-US\",\"fr-FR\"],"
                                            "\"SelectedLanguage\":\"\",\"Theme\":\"dark\",\"Config\":\"{}\"})"));
    EXPECT_THAT(Log(), ElementsAre(received(std::string(GreetingAction))));
}

TEST_F(BridgeTest, StoredSettingsComeBackInTheNextGreeting) {
    Send(R"({"action":"setLanguage","payload":"de-DE"})");
    Send(R"({"action":"switchTheme","payload":"light"})");
    Send(R"({"action":"setConfig","payload":{"volume":3}})");
    Send(R"({"action":"loadConfig"})");
    Send(GreetingMessage(R"({"ignored":true})"));

    EXPECT_EQ(Stored("Lang"), "de-DE");
    EXPECT_EQ(Stored("Theme"), "light");
    const auto calls = page_.Calls();
    // Five messages but two calls: switchTheme is passed on to the page and the greeting is
    // answered, while setLanguage, setConfig and loadConfig send nothing.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "SwitchTheme");
    EXPECT_EQ(calls[0].payload, "light");
    EXPECT_EQ(calls[1].action, "helloFromBackend");
    EXPECT_EQ(calls[1].payload["SelectedLanguage"], "de-DE");
    EXPECT_EQ(calls[1].payload["Theme"], "light");
    // The config comes back as a string of indented JSON and not as an object, because the store
    // holds text.
    EXPECT_EQ(calls[1].payload["Config"], "{\n  \"volume\": 3\n}");
    EXPECT_THAT(Log(),
                ElementsAre(received("setLanguage"), Entry{LogEventLevel::Information, "Set language code: de-DE"},
                            received("switchTheme"), received("setConfig"), received("loadConfig"),
                            received(std::string(GreetingAction))));
}

// Objects are stored as indented JSON, a string as its bare content without the outer quotes, a
// number as written, and true with a capital letter.
TEST_F(BridgeTest, SetConfigStoresThePayloadsTextForm) {
    struct Case {
        std::string payload;
        std::string stored;
    };
    for (const Case& c : {
             Case{R"({"tabs":["a"],"zoom":1.5})", "{\n  \"tabs\": [\n    \"a\"\n  ],\n  \"zoom\": 1.5\n}"},
             Case{R"("{\"kept\":\"as text\"}")", R"({"kept":"as text"})"},
             Case{"7", "7"},
             Case{"true", "True"},
         }) {
        SCOPED_TRACE(c.payload);
        // The payload is spliced in as raw JSON, which is why the string row carries its own
        // quotes and escapes.
        Send(R"({"action":"setConfig","payload":)" + c.payload + "}");
        EXPECT_EQ(Stored("Config"), c.stored);
    }
    // A message without a payload still overwrites, so the "True" of the last row does not stay.
    Send(R"({"action":"setConfig"})");
    EXPECT_EQ(Stored("Config"), "");
    EXPECT_THAT(page_.Calls(), IsEmpty());
}

TEST_F(BridgeTest, ASettingTheStoreRefusesFailsTheMessageAndKeepsTheOldValue) {
    Send(R"({"action":"setConfig","payload":"small"})");
    // One byte over the limit: the expected warning speaks of 65537 bytes, so the largest value
    // that fits has 65536.
    const std::string huge(Platform::Storage::ApplicationDataContainer::MaxValueBytes + 1, 'x');
    // The JSON around the value adds 35 bytes, which makes 65572 in all; the log line takes 65536
    // of them and reports 36 left out.
    const std::string json = R"({"action":"setConfig","payload":")" + huge + "\"}";
    // Entries 0 and 1 are the two lines of receipt. Without this call the second would be held
    // back and the indices below would be off by one.
    ForgetRepeatedLines();
    Send(json);

    EXPECT_EQ(Stored("Config"), "small");
    const auto entries = Log();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2].first, LogEventLevel::Warning);
    EXPECT_THAT(entries[2].second, ::testing::StartsWith("The setting Config (65537 bytes) was not stored: "));
    // The message is longer than a log line takes.
    EXPECT_EQ(entries[3],
              (Entry{LogEventLevel::Warning, "unexpected message: " + json.substr(0, 65536) + "… [" +
                                                 std::to_string(json.size() - 65536) + " bytes left out]"}));
    EXPECT_EQ(entries[4].first, LogEventLevel::Error);
    EXPECT_THAT(entries[4].second, HasSubstr("refuses the value of \"Config\""));
}

TEST_F(BridgeTest, CommonReqReachesTheControllersHandlerWithTheInnerPayloadUnchanged) {
    // Left open until the test completes it, so the test can see that the request waits for the
    // handler.
    TaskCompletionSource<> handled;
    std::promise<nlohmann::ordered_json> seen;
    EventBus::Subscribe<Object>(
        "saveProfile",
        [&](const Object& payload) {
            // A promise takes one value, so a second call of the handler would throw here.
            seen.set_value(payload.ToJson());
            return handled.GetTask();
        },
        "18");
    // The key z stands before a on purpose: ordered_json keeps that order, so a payload that was
    // sorted on its way would differ in the dump.
    const auto inner = nlohmann::ordered_json::parse(R"({"profileId":"P2","keys":[{"z":1,"a":[true,null]}],"n":2.5})");

    auto request =
        Deliver(R"({"action":"commonReq","payload":{"requestType":"saveProfile","deviceId":"18","payload":)" +
                inner.dump() + "}}");
    auto handedOn = seen.get_future();
    // The wait has a limit, so a payload that does not arrive fails the test instead of hanging
    // it.
    ASSERT_EQ(handedOn.wait_for(HangLimit), std::future_status::ready);
    EXPECT_EQ(handedOn.get().dump(), inner.dump());
    EXPECT_FALSE(request.IsCompleted()) << "the bridge waits for the handler";
    handled.SetResult();
    request.Get();
    // The handler refers to locals of this test and must be off the bus before they go.
    EventBus::Unsubscribe("saveProfile", "18");

    EXPECT_THAT(Log(), ElementsAre(received("commonReq")));
    EXPECT_THAT(page_.Calls(), IsEmpty());
}

TEST_F(BridgeTest, CommonReqForAnUnknownControllerFailsWithTheBusError) {
    // The payload is a string that holds JSON. The error names saveProfile/17, which shows that
    // the string was parsed and that event and device id together pick the handler.
    const std::string json =
        R"({"action":"commonReq","payload":"{\"requestType\":\"saveProfile\",\"deviceId\":\"17\",\"payload\":{}}"})";
    Send(json);
    const auto entries = Log();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], received("commonReq"));
    EXPECT_EQ(entries[1], (Entry{LogEventLevel::Warning, "unexpected message: " + json}));
    EXPECT_EQ(entries[2].first, LogEventLevel::Error);
    EXPECT_THAT(entries[2].second, HasSubstr("No handler registered for event saveProfile/17"));
}

TEST_F(BridgeTest, WebViewLogWritesThePageLineAtThePagesLevel) {
    struct Case {
        std::optional<std::string> level;
        LogEventLevel written;
    };
    // Both "info" and "log" become Information. The names are matched with their case, so "Warn"
    // is unknown and falls to Debug, as does a missing level.
    for (const Case& c : {
             Case{"debug", LogEventLevel::Debug},
             Case{"info", LogEventLevel::Information},
             Case{"log", LogEventLevel::Information},
             Case{"warn", LogEventLevel::Warning},
             Case{"error", LogEventLevel::Error},
             Case{"Warn", LogEventLevel::Debug},
             Case{std::nullopt, LogEventLevel::Debug},
         }) {
        SCOPED_TRACE(c.level.value_or("<absent>"));
        auto payload = nlohmann::ordered_json{{"message", "ready"}, {"url", "A"}};
        // For the row without a level the key is left out altogether and not sent as null.
        if (c.level) payload["level"] = *c.level;
        const auto before = Log().size();
        Send(nlohmann::ordered_json{{"action", "webViewLog"}, {"payload", payload}}.dump());
        const auto entries = Log();
        // One entry and not two: the page's line takes the place of a line of receipt.
        ASSERT_EQ(entries.size(), before + 1);
        EXPECT_EQ(entries.back(), (Entry{c.written, "[Web]ready (A)"}));
    }
}

// The page's text must not be read as a template, or {0} would be filled in and the doubled braces
// would shrink to single ones.
TEST_F(BridgeTest, WebViewLogKeepsThePagesBracesAsTheyAre) {
    Send(R"({"action":"webViewLog","payload":{"level":"error","message":"{0} {{x}} {Message}","url":"http://h/"}})");
    EXPECT_THAT(Log(), ElementsAre(Entry{LogEventLevel::Error, "[Web]{0} {{x}} {Message} (http://h/)"}));
}

TEST_F(BridgeTest, OpenLinkPromptsOnlyWhenTheLauncherDeclines) {
    launcher_->Answer(true);
    Send(R"({"action":"openLink","payload":{"content":"https://example.com/a?b=1"}})");
    EXPECT_THAT(page_.Calls(), IsEmpty());

    // Changes the answer for the next launch; the payload of that message is JSON inside a string,
    // which is accepted like an object.
    launcher_->Answer(false);
    Send(R"({"action":"openLink","payload":"{\"content\":\"http://example.com\"}"})");
    EXPECT_THAT(page_.Script(),
                ElementsAre(R"(sendFromBackend(promptMsg,"Cannot open the link: http://example.com"))"));

    // The declined link was handed to the launcher too, so the prompt follows from its answer and
    // not from a check made beforehand.
    ASSERT_EQ(launcher_->Calls().size(), 2u);
    EXPECT_EQ(launcher_->Calls()[0].target, "https://example.com/a?b=1");
    EXPECT_EQ(launcher_->Calls()[1].target, "http://example.com");
}

// A link of another scheme is turned down before the launcher is asked. The user gets the same
// prompt as for a declined launch, and the message itself does not fail.
TEST_F(BridgeTest, OpenLinkRefusesEveryLinkButWebLinks) {
    for (const std::string link :
         {"file:///etc/passwd", "javascript:alert(1)", "ms-settings:privacy", "smb://host/x"}) {
        SCOPED_TRACE(link);
        page_.Clear();
        ForgetRepeatedLines();
        const auto before = Log().size();
        Send(R"({"action":"openLink","payload":{"content":")" + link + "\"}}");
        EXPECT_THAT(page_.Script(), ElementsAre("sendFromBackend(promptMsg,\"Cannot open the link: " + link + "\")"));
        const auto entries = Log();
        // The line of receipt and one warning; a failed message would have added a third line.
        ASSERT_EQ(entries.size(), before + 2);
        EXPECT_EQ(entries.back().first, LogEventLevel::Warning);
        EXPECT_THAT(entries.back().second, HasSubstr("only http and https links are opened"));
    }
    EXPECT_THAT(launcher_->Calls(), IsEmpty());
}

// A relative path, an empty text, a link without a host and a host with a space cannot be read as
// absolute links. Unlike a refused scheme, they fail the message and bring no prompt.
TEST_F(BridgeTest, OpenLinkWithTextThatIsNoAbsoluteUriFailsTheMessage) {
    for (const std::string link : {"docs/help.html", "", "https://", "http://exa mple.com"}) {
        SCOPED_TRACE(link);
        ForgetRepeatedLines();
        const auto before = Log().size();
        const std::string json = R"({"action":"openLink","payload":{"content":")" + link + "\"}}";
        Send(json);
        const auto entries = Log();
        // The line of receipt comes first, then the pair that a failed message leaves.
        ASSERT_EQ(entries.size(), before + 3);
        EXPECT_EQ(entries[before + 1], (Entry{LogEventLevel::Warning, "unexpected message: " + json}));
        EXPECT_THAT(entries[before + 2].second, HasSubstr("Invalid URI"));
    }
    EXPECT_THAT(launcher_->Calls(), IsEmpty());
    EXPECT_THAT(page_.Calls(), IsEmpty());
}

TEST_F(BridgeTest, AWaitingActionDoesNotHoldBackTheNextMessageAndGoesOnOnTheUiThread) {
    // The launcher's answer is kept back from here on, so the action stops in the middle of its
    // launch.
    auto launch = launcher_->Hold();
    auto link = Deliver(R"({"action":"openLink","payload":{"content":"https://example.com/"}})");
    // Makes sure the link's action is already waiting; otherwise the next message might simply run
    // before it and prove nothing.
    ASSERT_TRUE(UiThread::WaitUntil([&] { return launcher_->Calls().size() == 1; }));

    Send(R"({"action":"setConfig","payload":"while the link waits"})");
    EXPECT_EQ(Stored("Config"), "while the link waits");
    // The setting is stored while the link is still open, so messages are not queued behind a
    // waiting action.
    EXPECT_FALSE(link.IsCompleted());

    std::thread([launch] { launch.SetResult(false); }).join();  // the launcher answers on its own thread
    link.Get();
    const auto calls = page_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].payload, "Cannot open the link: https://example.com/");
    // The prompt is sent from the UI thread although the launcher's answer was set on another one.
    EXPECT_TRUE(calls[0].onUiThread);
}

// The store's own protocol is tried first. A launch that succeeds ends it with one opening; a
// refusal and an exception both lead to the web page as the second.
TEST_F(BridgeTest, RedirectToLegacyAppFallsBackToTheStoreWebPage) {
    const std::string protocol = "ms-windows-store://pdp/?productid=9NDRAVIN2000";
    const std::string webPage = Services::WebMessageService::StoreWebPage();
    EXPECT_THAT(webPage, ::testing::EndsWith("/detail/9NDRAVIN2000"));
    struct Case {
        std::function<void()> answer;
        std::vector<std::string> opened;
    };
    for (const Case& c : {
             Case{[&] { launcher_->Answer(true); }, {protocol}},
             Case{[&] { launcher_->Answer(false); }, {protocol, webPage}},
             Case{[&] { launcher_->Fail(std::make_exception_ptr(std::runtime_error("no store"))); },
                  {protocol, webPage}},
         }) {
        // The launcher's calls add up over the rounds, so each round compares only those from this
        // index on.
        const auto before = launcher_->Calls().size();
        c.answer();
        ForgetRepeatedLines();
        Send(R"({"action":"redirectToLegacyApp"})");
        std::vector<std::string> opened;
        for (auto i = before; i < launcher_->Calls().size(); ++i) opened.push_back(launcher_->Calls()[i].target);
        EXPECT_EQ(opened, c.opened);
    }
    // A failed protocol launch is not logged; only the messages are.
    EXPECT_EQ(Log(), std::vector<Entry>(3, received("redirectToLegacyApp")));
}

TEST_F(BridgeTest, OpenLogFolderOpensTheLogsFolderAndFailsWithoutOne) {
    const auto logs = TestLocalFolder::Path() / "Logs";
    // Removed first, so the missing folder does not depend on what was there before.
    std::filesystem::remove_all(logs);
    const std::string json = R"({"action":"openLogFolder"})";
    Send(json);
    EXPECT_THAT(launcher_->Calls(), IsEmpty());
    // Without the folder the launcher is not asked, and the message fails with the usual three
    // lines.
    ASSERT_EQ(Log().size(), 3u);
    EXPECT_EQ(Log()[1], (Entry{LogEventLevel::Warning, "unexpected message: " + json}));

    std::filesystem::create_directories(logs);
    launcher_->Answer(false);  // ignored
    ForgetRepeatedLines();
    Send(json);
    ASSERT_EQ(launcher_->Calls().size(), 1u);
    EXPECT_EQ(launcher_->Calls()[0].kind, "folder");
    EXPECT_EQ(launcher_->Calls()[0].target, logs.string());
    // The three lines from before and one line of receipt: a launcher that declines to open the
    // folder adds none.
    EXPECT_EQ(Log().size(), 4u);
    std::filesystem::remove_all(logs);
}

// The page gets the payload untouched: an object stays an object, "Dark" keeps its capital, and a
// missing payload arrives as null.
TEST_F(BridgeTest, DeveloperToolsThemeAndDeveloperModeArePassedOnAsReceived) {
    Send(R"({"action":"openDevTool","payload":{"x":[1]}})");
    Send(R"({"action":"switchTheme","payload":"Dark"})");
    Send(R"({"action":"switchDeveloperMode"})");

    const auto calls = page_.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "OpenDevTool");
    EXPECT_EQ(calls[0].payload.dump(), R"({"x":[1]})");
    EXPECT_EQ(calls[1].function, "SwitchTheme");
    EXPECT_EQ(calls[1].payload, "Dark");
    EXPECT_EQ(calls[2].function, "switchDeveloperMode");
    EXPECT_TRUE(calls[2].payload.is_null());
    EXPECT_EQ(Stored("Theme"), "Dark");  // stored whatever it is
    EXPECT_THAT(Log(), ElementsAre(received("openDevTool"), received("switchTheme"), received("switchDeveloperMode")));
}

// The fixture counts the exit instead of letting the process end, so the log can still be read
// afterwards.
TEST_F(BridgeTest, ExitAppEndsTheApplication) {
    Send(R"({"action":"exitApp"})");
    EXPECT_EQ(exits_.load(), 1);
    EXPECT_THAT(Log(), ElementsAre(received("exitApp")));
}

// Three ways out, all from a thread other than the test's: a call of its own without a payload, a
// call with a free action name, and a notification on the event bus. Each Get waits for its
// message, which fixes their order on the page.
TEST_F(BridgeTest, OutgoingMessagesReachThePageFromAnyThread) {
    std::thread([&] {
        bridge_->ReqSyncProfile().Get();
        bridge_->SendMsgToWeb("XInputStateChanged", true).Get();
        EventBus::NotifyAsync(Architecture::Event::EType::PromptMsg, std::string("ResumingTips")).Get();
    }).join();
    EXPECT_THAT(page_.Script(),
                ElementsAre("sendFromBackend(reqSyncProfile)", "sendFromBackend(XInputStateChanged,true)",
                            R"(sendFromBackend(promptMsg,"ResumingTips"))"));
}

TEST_F(BridgeTest, KeyChangesReachEverySubscriberOnTheRaisingThread) {
    const Models::KeyStateArgs args("7", {}, {});
    bridge_->RaiseKeyChanged(args);  // nobody subscribed yet

    // A plain vector without a lock is enough, because the handlers run inside RaiseKeyChanged on
    // this thread.
    std::vector<std::string> seen;
    const auto first =
        bridge_->OnKeyChanged.Add([&](const Models::KeyStateArgs& a) { seen.push_back("1:" + a.deviceId); });
    bridge_->OnKeyChanged.Add([&](const Models::KeyStateArgs& a) { seen.push_back("2:" + a.deviceId); });
    bridge_->RaiseKeyChanged(args);
    // The first raise reached both subscribers, in the order they were added; the next one reaches
    // the second alone, which gives 1:7, 2:7, 2:7.
    bridge_->OnKeyChanged.Remove(first);
    bridge_->RaiseKeyChanged(args);
    EXPECT_THAT(seen, ElementsAre("1:7", "2:7", "2:7"));
}

// One thread raises without pause while this one adds and removes subscribers, so raising keeps
// meeting a list that is being changed.
TEST_F(BridgeTest, RaisingWhileSubscribersComeAndGoIsSafe) {
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    const auto steady = bridge_->OnKeyChanged.Add([&](const Models::KeyStateArgs&) { ++calls; });
    std::thread raiser([&] {
        const Models::KeyStateArgs args("1", {}, {});
        while (!stop) bridge_->RaiseKeyChanged(args);
    });
    // Waits for a first call, so the raiser is known to be running before the changes begin.
    ASSERT_TRUE(UiThread::WaitUntil([&] { return calls.load() > 0; }));
    for (int i = 0; i < 2000; ++i) {
        const auto token = bridge_->OnKeyChanged.Add([](const Models::KeyStateArgs&) {});
        bridge_->OnKeyChanged.Remove(token);
    }
    // Read after the last change, so a higher count can come only from calls made once the list
    // was at rest again, and shows that the steady subscriber was not lost.
    const int afterChurn = calls.load();
    EXPECT_TRUE(UiThread::WaitUntil([&] { return calls.load() > afterChurn; })) << "the steady subscriber stays";
    // The raiser uses locals of this test and has to end before they do; a std::thread destroyed
    // without a join would also terminate the program.
    stop = true;
    raiser.join();
    bridge_->OnKeyChanged.Remove(steady);
}

}  // namespace
}  // namespace Dravin::Testing
