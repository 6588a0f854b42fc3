// The text of script calls into the page, their order and what happens before the
// browser exists.

#include "HostPageTest.h"

#include "Core/Models/HostInfo.h"
#include "Core/Models/KeyStateArgs.h"
#include "fixtures/UnobservedFailures.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <locale>
#include <thread>

namespace Dravin::Testing {
namespace {

using Architecture::Event::Object;
using Architecture::Logger::LogEventLevel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A decimal comma and digit grouping, as a German user's locale writes numbers.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class ScriptCallTest : public HostPageTest {
protected:
    std::string Script(std::vector<Object> args) {
        ClearCalls();
        page_->InvokeWebMethod("dispatch", std::move(args)).Get();
        auto scripts = Core()->Scripts();
        return scripts.size() == 1 ? scripts[0] : "<" + std::to_string(scripts.size()) + " scripts>";
    }
};

TEST_F(ScriptCallTest, ArgumentsAreWrittenAsTheirScriptText) {
    Start(DefaultOptions());
    const auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));

    Models::HostInfo info;
    info.AppVersion = "v2.0.0";
    info.Languages = {"fr-FR", "en-US"};
    info.Theme = "dark";
    nlohmann::ordered_json pageValue = {{"ok", true}, {"list", {1, 2.5}}};

    struct Case {
        const char* what;
        std::vector<Object> args;
        std::string script;
    };
    const std::vector<Case> cases{
        {"absent payload with its comma",
         {Object("clearDevice"), Object()},
         R"(window.vueApp.dispatch("clearDevice"))"},
        {"JSON null counts as absent",
         {Object("x"), Object(nlohmann::ordered_json())},
         R"(window.vueApp.dispatch("x"))"},
        {"absent in the middle closes up",
         {Object(), Object("a"), Object(), Object(1)},
         R"(window.vueApp.dispatch("a",1))"},
        {"32-bit unsigned",
         {Object("removeDeviceById"), Object(std::uint32_t{3})},
         R"(window.vueApp.dispatch("removeDeviceById",3))"},
        {"false", {Object("setDeveloperMode"), Object(false)}, R"(window.vueApp.dispatch("setDeveloperMode",false))"},
        {"integers of every width",
         {Object(std::int16_t{-7}), Object(std::uint8_t{200}), Object(std::numeric_limits<std::int32_t>::min()),
          Object(std::int64_t{1} << 40)},
         "window.vueApp.dispatch(-7,200,-2147483648,1099511627776)"},
        {"doubles invariantly",
         {Object(0.5), Object(1234567.25), Object(1e21), Object(-0.000125)},
         "window.vueApp.dispatch(0.5,1234567.25,1E+21,-0.000125)"},
        {"single precision", {Object(0.1f)}, "window.vueApp.dispatch(0.1)"},
        {"numbers JSON cannot hold",
         {Object(std::nan("")), Object(std::numeric_limits<double>::infinity()),
          Object(-std::numeric_limits<double>::infinity())},
         "window.vueApp.dispatch(NaN,Infinity,-Infinity)"},
        {"page JSON indented",
         {Object(pageValue)},
         "window.vueApp.dispatch({\n  \"ok\": true,\n  \"list\": [\n    1,\n    2.5\n  ]\n})"},
        {"a page JSON text stays a literal",
         {Object(nlohmann::ordered_json("dark"))},
         R"(window.vueApp.dispatch("dark"))"},
    };
    for (const auto& c : cases) EXPECT_EQ(Script(c.args), c.script) << c.what;

    // A record: the shared writer's indented JSON.
    EXPECT_EQ(Script({Object("helloFromBackend"), Object(info)}),
              "window.vueApp.dispatch(\"helloFromBackend\"," + nlohmann::ordered_json(info).dump(2) + ")");

    std::locale::global(previous);
}

TEST_F(ScriptCallTest, TextReachesThePageUnchangedAndBadUtf8IsReplacedNotLost) {
    Start(DefaultOptions());
    const std::string awkward = "say \"hi\" \\ then\nnew line\ttab \u2028 </script> 引号";
    const auto call = ParsePageCall(Script({Object(awkward)}));
    EXPECT_EQ(call.args, nlohmann::ordered_json::array({awkward}));

    const auto replaced = ParsePageCall(Script({Object("setDevice"), Object(std::string("Pad \xff\xfe name"))}));
    EXPECT_EQ(replaced.args[1], "Pad \xEF\xBF\xBD\xEF\xBF\xBD name");

    nlohmann::ordered_json record = {{"deviceName", "bad \xc3"}};
    const auto inRecord = ParsePageCall(Script({Object("setDevice"), Object(record)}));
    EXPECT_EQ(inRecord.args[1]["deviceName"], "bad \xEF\xBF\xBD");
    EXPECT_THAT(LogLines(LogEventLevel::Error), IsEmpty());
}

TEST_F(ScriptCallTest, APayloadWithoutJsonFormIsLoggedAndTheCallerIsNotFailed) {
    struct Opaque {};
    Start(DefaultOptions());
    EXPECT_NO_THROW(page_->InvokeWebMethod("dispatch", {Object("x"), Object(Opaque{})}).Get());
    EXPECT_THAT(Core()->Scripts(), IsEmpty());
    const auto errors = LogLines(LogEventLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("InvokeWebMethod异常 ")) << errors[0];
}

TEST_F(ScriptCallTest, LiveInputGoesOutAsOneCallPerReportWrittenLikeTheRecord) {
    Start(DefaultOptions());
    Models::KeyStateArgs args;
    args.deviceId = "7";
    args.newState.Battery = 80;
    args.newState.RGBs.emplace();
    std::thread([&] { hub_->MessageService()->RaiseKeyChanged(args); }).join();
    ASSERT_TRUE(UiThread::WaitUntil([&] { return Core()->Scripts().size() == 1; }));
    EXPECT_EQ(Core()->Scripts()[0],
              "window.vueApp.sendFromBackend(\"GamepadStateChanged\"," + nlohmann::ordered_json(args).dump(2) + ")");

    // The same record through the general path gives the same text.
    ClearCalls();
    page_->SendMessageToWeb("GamepadStateChanged", args).Get();
    EXPECT_EQ(Core()->Scripts()[0],
              "window.vueApp.sendFromBackend(\"GamepadStateChanged\"," + nlohmann::ordered_json(args).dump(2) + ")");
}

TEST_F(ScriptCallTest, EachCallersCallsReachTheBrowserInThatCallersOrder) {
    Start(DefaultOptions());
    constexpr int count = 300;
    std::thread device([&] {
        for (int i = 0; i < count; ++i) (void)page_->Dispatch("device", i);
    });
    std::thread other([&] {
        for (int i = 0; i < count; ++i) page_->Dispatch("waiting", i).Get();
    });
    ui_.Run([&] {
        for (int i = 0; i < count; ++i) (void)page_->Dispatch("ui", i);
    });
    device.join();
    other.join();
    ASSERT_TRUE(UiThread::WaitUntil([&] { return Core()->Scripts().size() == 3 * count; }));

    std::map<std::string, std::vector<int>> seen;
    for (const auto& call : Calls()) seen[call.args[0].get<std::string>()].push_back(call.args[1].get<int>());
    std::vector<int> expected(count);
    for (int i = 0; i < count; ++i) expected[i] = i;
    EXPECT_EQ(seen["device"], expected);
    EXPECT_EQ(seen["waiting"], expected);
    EXPECT_EQ(seen["ui"], expected);
}

TEST_F(ScriptCallTest, CallsBeforeTheBrowserExistsAreDroppedQuietly) {
    browser_->HoldInitialization();
    Start(DefaultOptions());
    EXPECT_NO_THROW(page_->Dispatch("early", 1).Get());
    EXPECT_NO_THROW(page_->SendMessageToWeb("promptMsg", "early").Get());

    ui_.Run([&] { browser_->CompleteInitialization(); });
    WaitUntilNavigated();
    EXPECT_THAT(Core()->Scripts(), IsEmpty());
    page_->Dispatch("late", 2).Get();
    EXPECT_THAT(CallNames(), ElementsAre("dispatch late"));
    EXPECT_THAT(LogLines(LogEventLevel::Error), IsEmpty());
}

TEST_F(ScriptCallTest, AFailingScriptCallReachesTheUnobservedFailureHandlerNotTheCaller) {
    UnobservedFailures unobserved;
    Start(DefaultOptions());
    Core()->FailScriptsWith(std::make_exception_ptr(std::runtime_error("browser gone")));
    EXPECT_NO_THROW(page_->Dispatch("x").Get());
    ASSERT_TRUE(UiThread::WaitUntil([&] { return !unobserved.Messages().empty(); }));
    EXPECT_EQ(unobserved.Messages()[0], "browser gone");
    EXPECT_THAT(LogLines(LogEventLevel::Error), IsEmpty());
}

}  // namespace
}  // namespace Dravin::Testing
