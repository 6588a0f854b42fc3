// The greeting follow-up, developer mode and the notifications that become page calls.

#include "HostPageTest.h"

#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Devices/DispatchService.h"
#include "Core/Models/WebMessage.h"
#include "Platform/Browser/FocusState.h"
#include "fixtures/PageGreeting.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

namespace Dravin::Testing {
namespace {

using Architecture::Event::EType;
using Architecture::Event::Object;
using Architecture::Logger::LogEventLevel;
using Platform::Browser::FocusState;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One greeting text stands for the first message of both the local and the remote page.
const std::string Hello = GreetingMessage();

TEST_F(HostPageTest, TheFirstGreetingIsAnsweredFirstThenClearsDevicesAndStartsDiscoveryOnce) {
    Start(DefaultOptions());
    // Until the page greets, the browser is fully transparent and the splash screen stays in view.
    EXPECT_DOUBLE_EQ(browser_->Opacity(), 0.0);
    Deliver(Hello);

    // The answer goes out before anything else, so the page has its settings when the dispatches
    // arrive. The last two calls belong to the first greeting alone, as the reload below shows.
    EXPECT_THAT(CallNames(), ElementsAre("sendFromBackend helloFromBackend", "dispatch setDeveloperMode",
                                         "dispatch clearDevice", "dispatch setFocusStatus"));
    const auto calls = Calls();
    // The first argument is the message name and the second its payload. The fixture clears the
    // stored settings, so the theme is the default one, and it fixes the language list to en-US.
    EXPECT_EQ(calls[0].args[1]["Theme"], "dark");
    EXPECT_EQ(calls[0].args[1]["Languages"], nlohmann::ordered_json::array({"en-US"}));
    EXPECT_EQ(calls[1].args, nlohmann::ordered_json::parse(R"(["setDeveloperMode",false])"));
    EXPECT_EQ(calls[2].args.size(), 1u) << "clearDevice goes without a payload";
    EXPECT_EQ(devices_->inits.load(), 1);

    const auto visuals = ui_.Run([&] { return page_->Visuals(); });
    EXPECT_FALSE(visuals.SplashVisible);
    EXPECT_FALSE(visuals.FocusPlaceholderVisible);
    EXPECT_DOUBLE_EQ(browser_->Opacity(), 1.0);
    EXPECT_EQ(browser_->LastFocusState(), FocusState::Programmatic);

    // A reload greets again: the same answer and report, nothing started again.
    ClearCalls();
    // Two greetings give the answer and the mode report twice, but no clearDevice, no
    // setFocusStatus and no second device start.
    Deliver(Hello);
    Deliver(Hello);
    EXPECT_THAT(CallNames(), ElementsAre("sendFromBackend helloFromBackend", "dispatch setDeveloperMode",
                                         "sendFromBackend helloFromBackend", "dispatch setDeveloperMode"));
    EXPECT_EQ(devices_->inits.load(), 1);
}

TEST_F(HostPageTest, APageThatNeverGreetsKeepsSplashAndPlaceholder) {
    Start(DefaultOptions());
    // A message sent to the page shows that the bridge works, yet it does not count as a greeting,
    // so the window stays covered.
    page_->SendMessageToWeb("promptMsg", "not a greeting").Get();
    const auto visuals = ui_.Run([&] { return page_->Visuals(); });
    EXPECT_TRUE(visuals.SplashVisible);
    EXPECT_TRUE(visuals.FocusPlaceholderVisible);
    EXPECT_EQ(visuals.FocusPlaceholderFocus, FocusState::Programmatic);
    EXPECT_DOUBLE_EQ(browser_->Opacity(), 0.0);
    EXPECT_EQ(devices_->inits.load(), 0);
}

TEST_F(HostPageTest, DeveloperModeShowsTheRemoteUiWhichIsToldToReconnectAndBackAgain) {
    Start(DefaultOptions());
    Deliver(Hello);
    ClearCalls();

    Deliver(R"({"action":"switchDeveloperMode"})");
    EXPECT_TRUE(page_->DeveloperMode());
    // The calls made at the start are still in the record, so the last one is what the switch
    // caused.
    EXPECT_EQ(Core()->Calls().back(), std::string("Navigate ") + RemoteAddress);

    Deliver(Hello);  // the remote page greets
    const auto calls = Calls();
    // The reconnect prompt comes between the answer and the mode report. clearDevice is absent
    // because this is not the first greeting since the start.
    EXPECT_THAT(CallNames(), ElementsAre("sendFromBackend helloFromBackend", "sendFromBackend promptMsg",
                                         "dispatch setDeveloperMode"));
    EXPECT_EQ(calls[1].args[1], "Please reconnect the controller");
    EXPECT_EQ(calls[2].args[1], true);

    Deliver(R"({"action":"switchDeveloperMode"})");
    EXPECT_FALSE(page_->DeveloperMode());
    EXPECT_EQ(Core()->Calls().back(), "Navigate http://dravin.localhost/index.html");
    EXPECT_EQ(devices_->inits.load(), 1);
}

TEST_F(HostPageTest, ARemoteUiAddressThatIsNotHttpsIsRefused) {
    auto options = DefaultOptions();
    // The host stays as the remote page's; the scheme alone is enough for refusal.
    options.RemoteWebUiAddress = "http://ui.dravin.example/";
    Start(std::move(options));
    // A copy of the record, compared as a whole afterwards, would reveal a navigation to either
    // page.
    const auto before = Core()->Calls();
    Deliver(R"({"action":"switchDeveloperMode"})");

    EXPECT_EQ(Core()->Calls(), before) << "the local page stays";
    EXPECT_TRUE(page_->DeveloperMode()) << "the flag turns before the address is checked";
    const auto errors = LogLines(LogEventLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("is not an https address"));
}

TEST_F(HostPageTest, NotificationsForThePageBecomeItsCalls) {
    Start(DefaultOptions());
    const auto device = nlohmann::ordered_json::parse(R"({"deviceId":"3","deviceName":"Pad","profiles":[]})");
    const auto profiles =
        nlohmann::ordered_json::parse(R"({"deviceId":"3","profiles":[{"ProfileId":"Profile1"}],"state":1})");

    Notify(EType::DeviceAdded, Object(device));
    Notify(EType::ProfileLoaded, Object(profiles));
    // The removal carries a plain integer and reaches the page as the number 3, whereas the device
    // data names it by the string "3".
    Notify(EType::DeviceRemoved, std::uint32_t{3});
    // This call goes through the service instead of a notification and ends as the same kind of
    // dispatch.
    Services::DispatchService()
        .Dispatch("setDeviceProfileIndex", Object(nlohmann::ordered_json{{"profileIndex", 2}}))
        .Get();
    hub_->MessageService()->ReqSyncProfile().Get();

    const auto calls = Calls();
    EXPECT_THAT(CallNames(), ElementsAre("dispatch setDevice", "dispatch setProfile", "dispatch removeDeviceById",
                                         "dispatch setDeviceProfileIndex", "sendFromBackend reqSyncProfile"));
    EXPECT_EQ(calls[0].args[1], device);
    EXPECT_EQ(calls[1].args[1], profiles);
    EXPECT_EQ(calls[2].args[1], 3);
    // Without a payload the message name is the sole argument; no null is added after it.
    EXPECT_EQ(calls[4].args.size(), 1u);
    EXPECT_THAT(LogLines(LogEventLevel::Information), Contains("Profile Loaded: " + profiles.dump()));

    // A profile the page saved holds whatever names it gave.
    const nlohmann::ordered_json saved{
        {"deviceId", "3"}, {"profiles", {{{"ProfileId", "Profile1"}, {"name", "\u2028" + std::string(100'000, 'n')}}}}};
    Notify(EType::ProfileLoaded, Object(saved));
    const auto lines = LogLines(LogEventLevel::Information);
    // The search runs from the end because the earlier ProfileLoaded left a line with the same
    // beginning.
    const auto loaded = std::find_if(lines.rbegin(), lines.rend(),
                                     [](const std::string& line) { return line.starts_with("Profile Loaded: "); });
    ASSERT_NE(loaded, lines.rend());
    EXPECT_THAT(*loaded, ::testing::HasSubstr(R"("name":"\u2028nnn)"));
    // The extra 100 bytes leave room for the text around the value, which is itself cut to the
    // limit.
    EXPECT_LT(loaded->size(), Architecture::Logger::UntrustedText::MaxLogBytes + 100);
}

TEST_F(HostPageTest, DeveloperToolsAreEnabledThenOpened) {
    Start(DefaultOptions());
    EXPECT_FALSE(Core()->Settings().AreDevToolsEnabled());
    // A null payload is accepted, just as the mode switch works with none at all.
    Deliver(R"({"action":"openDevTool","payload":null})");
    EXPECT_TRUE(Core()->Settings().AreDevToolsEnabled());
    EXPECT_EQ(Core()->Calls().back(), "OpenDevToolsWindow");
}

}  // namespace
}  // namespace Dravin::Testing
