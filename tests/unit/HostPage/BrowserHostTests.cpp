// The browser's start, who may talk to the bridge and load in the window, the theme and
// the window chrome.

#include "HostPageTest.h"
#include "Core/Architecture/Logger/RepeatedLines.h"

#include "Platform/Browser/TitleBarColor.h"
#include "Platform/Storage/ApplicationData.h"

#include <gmock/gmock.h>

namespace Dravin::Testing {
namespace {

using Architecture::Basic::Color;
using Architecture::Event::EType;
using Architecture::Event::Object;
using Architecture::Logger::LogEventLevel;
using Platform::AppModel::CoreWindowActivationMode;
using Platform::Browser::FocusState;
using Platform::Browser::TitleBarColor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using TitleBarChange = std::pair<TitleBarColor, Color>;
using WindowingMode = Views::EntranceVisualTree::WindowingMode;

// Alpha is the top byte: 0xFF2E8B57 is opaque, while 0x00FFFFFF is fully transparent.
Color argb(std::uint32_t value) { return Color::FromArgb(value); }

TEST_F(HostPageTest, TheBrowserServesTheWebFolderAndOpensIndexAfterThePageListens) {
    // The control is ready at once, yet nothing is loaded while the page is being built.
    const auto callsWhileBuilding = ui_.Run([&] {
        page_ = Views::Entrance::Create(ui_.Dispatcher(), DefaultOptions());
        return Core()->Calls();
    });
    EXPECT_THAT(callsWhileBuilding, IsEmpty());
    WaitUntilNavigated();

    // The order matters: the virtual host has no files behind it until the folder is mapped, so a
    // navigation before the mapping would find no index.html.
    EXPECT_THAT(Core()->Calls(), ElementsAre("SetVirtualHostNameToFolderMapping dravin.localhost /opt/dravin/Web Allow",
                                             "Navigate http://dravin.localhost/index.html"));
    const auto& settings = Core()->Settings();
    EXPECT_FALSE(settings.AreDevToolsEnabled());
    EXPECT_FALSE(settings.IsGeneralAutofillEnabled());
    EXPECT_FALSE(settings.IsPasswordAutosaveEnabled());
    EXPECT_FALSE(settings.IsStatusBarEnabled());
    EXPECT_TRUE(settings.IsScriptEnabled());
    EXPECT_FALSE(settings.AreDefaultContextMenusEnabled());
    EXPECT_EQ(Platform::Storage::ApplicationData::Current().LocalSettings()->Lookup("vueAppPath"),
              Platform::Storage::PropertyValue(std::string(WebFolder)));
    EXPECT_EQ(ui_.Run([&] { return page_->Visuals().FocusPlaceholderFocus; }), FocusState::Programmatic);
    EXPECT_EQ(hub_->Entrance(), page_);
    EXPECT_EQ(page_->Dispatcher(), ui_.Dispatcher());

    const auto debug = LogLines(LogEventLevel::Debug);
    EXPECT_TRUE(std::any_of(debug.begin(), debug.end(), [](const auto& l) { return l.starts_with("Set Source: "); }));
    EXPECT_THAT(LogLines(LogEventLevel::Error), IsEmpty());
}

TEST_F(HostPageTest, AFailedBrowserStartIsLoggedAndEndsTheApplicationWithAFailure) {
    // Holding the start lets the page be fully built first, so the failure arrives later, as it
    // would from an asynchronous start.
    browser_->HoldInitialization();
    Start(DefaultOptions());
    ui_.Run([&] { browser_->FailInitialization(std::make_exception_ptr(std::runtime_error("no runtime"))); });
    // The exit follows from the page's handling of the failure, which may still be running when
    // the job above returns, hence the wait.
    ASSERT_TRUE(UiThread::WaitUntil([&] { return exits_ > 0; }));
    EXPECT_THAT(LogLines(LogEventLevel::Error), ElementsAre(HasSubstr("InitializeAsync异常 ")));
    EXPECT_THAT(LogLines(LogEventLevel::Error)[0], HasSubstr("no runtime"));
    EXPECT_THAT(LogLines(LogEventLevel::Fatal),
                ElementsAre(HasSubstr("The application ends: no application window can be shown: no runtime")));
    EXPECT_EQ(exits_, 1);
    EXPECT_EQ(lastExitStatus_, 1) << "no window the user could close: the program ends, and not as a success";
    // The browser never came up, so there was no window whose activation the page could have taken
    // over.
    EXPECT_EQ(ui_.Run([&] { return page_->ActivationMode(); }), CoreWindowActivationMode::None);
}

TEST_F(HostPageTest, OnlyTheLocalPageAndInDeveloperModeTheRemoteUiMayPostMessages) {
    Start(DefaultOptions());
    std::vector<std::string> published;
    // This subscriber sits on the same event the page publishes to, so it sees just the messages
    // that passed the origin check.
    const auto token = Architecture::Event::EventBus::SubscribeNotification<std::string>(
        EType::WebMessageReceived, [&](const std::string& json) {
            published.push_back(json);
            return Architecture::Async::Task<>::CompletedTask();
        });
    struct Case {
        const char* origin;
        bool developerMode;
        bool accepted;
    };
    // The whole origin has to match: another scheme, a port of 8080 or another name under
    // localhost is refused. Developer mode adds the remote origin and keeps the local one. "null"
    // is what browsers send for an opaque origin, and it is refused even in developer mode.
    const std::vector<Case> cases{
        {LocalOrigin, false, true},
        {LocalOrigin, true, true},
        {RemoteOrigin, true, true},
        {RemoteOrigin, false, false},
        {"http://ui.dravin.example", true, false},
        {"https://dravin.localhost", false, false},
        {"http://dravin.localhost:8080", false, false},
        {"http://elsewhere.localhost", false, false},
        {"null", true, false},
        {"", false, false},
    };
    // The odd spacing, the non-ASCII text and the escapes would not survive parsing and writing
    // the JSON again, so an equal string proves that the message was passed on untouched.
    const std::string exit = R"({"action" : "exitApp", "payload": "引号 \" \\"})";
    for (const auto& c : cases) {
        // The exit count grows over the whole table, so a row looks at the difference it made.
        const int exitsBefore = exits_.load();
        published.clear();
        // Each refusal in a line of its own, not counted with the one before.
        Architecture::Logger::RepeatedLines::SetCurrent(nullptr);
        // The switch and the message share one job. The mode flag turns during the notification,
        // before the message is judged, although the returned task is not waited for.
        ui_.Run([&] {
            // The event toggles the mode rather than setting it, so it is raised only when the row
            // needs the other mode.
            if (page_->DeveloperMode() != c.developerMode) {
                (void)Architecture::Event::EventBus::NotifyAsync(EType::switchDeveloperMode, Object());
            }
            Core()->SimulateWebMessage(exit, c.origin);
        });
        // Handlers of an accepted message may still be queued; they have to end before the counts
        // are read.
        ui_.Drain();
        EXPECT_EQ(exits_.load() - exitsBefore, c.accepted ? 1 : 0) << c.origin << " developer mode " << c.developerMode;
        if (c.accepted) {
            EXPECT_THAT(published, ElementsAre(exit)) << "published exactly as posted";
        } else {
            EXPECT_THAT(published, IsEmpty()) << c.origin;
        }
    }
    // The handler holds a reference to the local list, so it must be gone before this test
    // returns.
    Architecture::Event::EventBus::UnsubscribeNotification(EType::WebMessageReceived, token);

    const auto warnings = LogLines(LogEventLevel::Warning);
    // Three of the ten rows are accepted, and the other seven leave one line each because the
    // repeat counter is reset per row.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const auto& line) { return line.find("dropped") != std::string::npos; }),
              7);
    EXPECT_THAT(warnings, ::testing::Contains(
                              "Page message from http://elsewhere.localhost dropped: only the application's page may "
                              "use the bridge"));
}

TEST_F(HostPageTest, OtherSitesDoNotLoadInTheWindowAndWebLinksGoToTheLauncher) {
    Start(DefaultOptions());
    struct Case {
        std::string uri;
        bool developerMode;
        bool shown;
        bool launched;
    };
    // The host is compared without regard to case, and port 80 is the default for http, so the
    // second row is still the local page. Browsers read a backslash as a slash, which makes
    // shop.example the host of the row that only ends in the local name. A user name before the
    // local host also keeps an address out of the window. Addresses that are not http or https are
    // neither shown nor launched.
    const std::vector<Case> cases{
        {"http://dravin.localhost/index.html", false, true, false},
        {"http://DRAVIN.localhost:80/other.html?x#y", false, true, false},
        {"https://ui.dravin.example/app/", true, true, false},
        {"https://ui.dravin.example/app/", false, false, true},
        {"https://shop.example/item", false, false, true},
        {"https://shop.example/item", true, false, true},
        {"http://shop.example\\@dravin.localhost/", false, false, true},
        {"http://user@dravin.localhost/", false, false, true},
        {"file:///etc/passwd", false, false, false},
        {"javascript:alert(1)", false, false, false},
    };
    std::vector<std::string> expectedLaunches;
    for (const auto& c : cases) {
        // The simulated event returns whether the page cancelled the navigation, so a shown
        // address is one that was not cancelled.
        const bool cancelled = ui_.Run([&] {
            if (page_->DeveloperMode() != c.developerMode) {
                (void)Architecture::Event::EventBus::NotifyAsync(EType::switchDeveloperMode, Object());
            }
            return Core()->SimulateNavigationStarting(c.uri);
        });
        EXPECT_EQ(!cancelled, c.shown) << c.uri << " developer mode " << c.developerMode;
        if (c.launched) expectedLaunches.push_back(c.uri);
    }
    ui_.Drain();
    // The lists are compared as a whole, so the five launches must come in table order, with the
    // address text unchanged and nothing launched for the shown or the non-web rows.
    EXPECT_EQ(launcher_->Targets(), expectedLaunches);
}

TEST_F(HostPageTest, ARefusedAddressIsLoggedAsOneBoundedLine) {
    Start(DefaultOptions());
    // The line break tries to begin a second log entry with a level of its own, and the tail of
    // 1,048,576 characters tries to fill the log.
    const std::string uri = "javascript:x\r\n[ERR] forged" + std::string(1 << 20, 'a');
    ui_.Run([&] { return Core()->SimulateNavigationStarting(uri); });
    ui_.Drain();
    const auto warnings = LogLines(LogEventLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // The doubled backslashes stand for single ones in the log: the break is written out as
    // visible characters, which keeps the entry on one line.
    EXPECT_THAT(warnings[0], HasSubstr("Navigation to javascript:x\\r\\n[ERR] forged"));
    EXPECT_THAT(warnings[0], HasSubstr("bytes left out]"));
    // The address, and the failure that quotes it, are bounded each.
    EXPECT_LT(warnings[0].size(), 2 * 65536u + 1000u);
    EXPECT_EQ(warnings[0].find('\n'), std::string::npos);
}

TEST_F(HostPageTest, TheWindowChromeIsSetAtConstructionAndTheThemeRecoloursItInTableOrder) {
    Start(DefaultOptions());
    auto& window = Core()->Window();
    EXPECT_TRUE(window.ExtendViewIntoTitleBar());
    // The window records its changes in the order they are made, so comparing vectors checks the
    // order too. These colours equal the dark theme's except for the two inactive foregrounds,
    // 0xFFDCDCDC here and 0xFF8C8C8C there.
    const std::vector<TitleBarChange> construction{
        {TitleBarColor::InactiveForegroundColor, argb(0xFFDCDCDC)},
        {TitleBarColor::InactiveBackgroundColor, argb(0xFF2E8B57)},
        {TitleBarColor::ButtonInactiveForegroundColor, argb(0xFFDCDCDC)},
        {TitleBarColor::ButtonInactiveBackgroundColor, argb(0x00FFFFFF)},
        {TitleBarColor::BackgroundColor, argb(0x00FFFFFF)},
        {TitleBarColor::ButtonForegroundColor, argb(0xFFFFFFFF)},
        {TitleBarColor::ButtonBackgroundColor, argb(0x00FFFFFF)},
        {TitleBarColor::ButtonHoverForegroundColor, argb(0xFFFFFFFF)},
        {TitleBarColor::ButtonHoverBackgroundColor, argb(0xFF4A4849)},
        {TitleBarColor::ButtonPressedForegroundColor, argb(0xFF808080)},
        {TitleBarColor::ButtonPressedBackgroundColor, argb(0xFF3A3849)},
    };
    EXPECT_EQ(window.TitleBarChanges(), construction);

    // Four colours depend on the theme, and the inactive one is used twice; the remaining entries
    // are the same in both themes but are still set again on a switch.
    auto themed = [&](std::uint32_t inactive, std::uint32_t button, std::uint32_t hover, std::uint32_t pressed) {
        return std::vector<TitleBarChange>{
            {TitleBarColor::InactiveForegroundColor, argb(inactive)},
            {TitleBarColor::InactiveBackgroundColor, argb(0xFF2E8B57)},
            {TitleBarColor::ButtonInactiveForegroundColor, argb(inactive)},
            {TitleBarColor::ButtonInactiveBackgroundColor, argb(0x00FFFFFF)},
            {TitleBarColor::BackgroundColor, argb(0x00FFFFFF)},
            {TitleBarColor::ButtonForegroundColor, argb(button)},
            {TitleBarColor::ButtonBackgroundColor, argb(0x00FFFFFF)},
            {TitleBarColor::ButtonHoverForegroundColor, argb(0xFFFFFFFF)},
            {TitleBarColor::ButtonHoverBackgroundColor, argb(hover)},
            {TitleBarColor::ButtonPressedForegroundColor, argb(0xFF808080)},
            {TitleBarColor::ButtonPressedBackgroundColor, argb(pressed)},
        };
    };
    const auto light = themed(0xFF7C8188, 0xFF000000, 0xFF6C7178, 0xFF4C5158);
    const auto dark = themed(0xFF8C8C8C, 0xFFFFFFFF, 0xFF4A4849, 0xFF3A3849);
    const std::array<Color, 2> lightStops{argb(0xFFF3F3F5), argb(0xFFE8E8F2)};
    const std::array<Color, 2> darkStops{argb(0xFF6F6F6F), argb(0xFF595959)};

    struct Case {
        std::string stored;  // empty: nothing stored
        std::string theme;
        const std::vector<TitleBarChange>* changes;  // null: none
        std::array<Color, 2> stops;
    };
    // The rows run in order on one page, and a null row expects the stops of the row before it.
    // "Dark" and " dark" match no theme exactly, so nothing changes. The second "light" row is
    // there so that " dark" can be seen to keep the light stops. An empty theme falls back to the
    // stored one, and to dark when nothing is stored; a stored "blue" again changes nothing.
    const std::vector<Case> cases{
        {"", "light", &light, lightStops}, {"", "dark", &dark, darkStops},     {"", "Dark", nullptr, darkStops},
        {"", "light", &light, lightStops}, {"", " dark", nullptr, lightStops}, {"light", "", &light, lightStops},
        {"", "", &dark, darkStops},        {"blue", "", nullptr, darkStops},
    };
    auto& settings = *hub_->SettingServices();
    for (const auto& c : cases) {
        // Removing the key matters after the row that stores "light": the next row passes no theme
        // and would otherwise read that value instead of the default.
        if (c.stored.empty()) {
            settings.Container()->Remove("Theme");
        } else {
            settings.Set("Theme", c.stored);
        }
        // The list of changes keeps growing, so the row's own changes are those past the length
        // noted here.
        const auto before = window.TitleBarChanges().size();
        page_->SyncTheme(c.theme).Get();
        const auto& all = window.TitleBarChanges();
        const std::vector<TitleBarChange> changes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(changes, c.changes ? *c.changes : std::vector<TitleBarChange>{}) << "'" << c.theme << "'";
        EXPECT_EQ(ui_.Run([&] { return page_->Visuals().BackgroundGradientStops; }), c.stops) << "'" << c.theme << "'";
    }

    // The page's "switchTheme" stores the theme and recolours.
    Deliver(R"({"action":"switchTheme","payload":"light"})");
    // The table ends on the dark theme, whose button foreground is white, so black proves that
    // this message recoloured the bar.
    EXPECT_EQ(window.GetTitleBarColor(TitleBarColor::ButtonForegroundColor), argb(0xFF000000));
    EXPECT_EQ(settings.Get<std::string>("Theme", ""), "light");
}

TEST_F(HostPageTest, FullScreenHidesTheCaptionAndBecomesTheNextLaunchMode) {
    Start(DefaultOptions());
    // Each use takes a fresh copy on the UI thread, so a check after a toggle does not look at old
    // state.
    auto visuals = [&] { return ui_.Run([&] { return page_->Visuals(); }); };
    EXPECT_TRUE(visuals().CustomTitleBar);
    EXPECT_TRUE(visuals().CaptionAreaVisible);
    EXPECT_EQ(visuals().CaptionPanelMargin, (Views::EntranceVisualTree::Thickness{0, 0, 0, 0}));

    ui_.Run([&] { page_->ToggleFullScreenModeButton_Click(); });
    EXPECT_TRUE(Core()->Window().IsFullScreenMode());
    EXPECT_FALSE(visuals().CaptionAreaVisible);
    EXPECT_EQ(visuals().PreferredLaunchWindowingMode, WindowingMode::FullScreen);

    ui_.Run([&] { page_->ToggleFullScreenModeButton_Click(); });
    EXPECT_FALSE(Core()->Window().IsFullScreenMode());
    EXPECT_TRUE(visuals().CaptionAreaVisible);
    EXPECT_EQ(visuals().PreferredLaunchWindowingMode, WindowingMode::Auto);
    // Two toggles leave a count of one: leaving full screen is not counted as a request.
    EXPECT_EQ(Core()->Window().FullScreenRequests(), 1);
}

TEST_F(HostPageTest, TheWindowsActivationIsThePagesAndClosingItEndsTheApplication) {
    // With the start held the page exists before the browser has a window, which lets the test see
    // the activation mode on both sides of that moment.
    browser_->HoldInitialization();
    Start(DefaultOptions());
    EXPECT_EQ(ui_.Run([&] { return page_->ActivationMode(); }), CoreWindowActivationMode::None);
    ui_.Run([&] { browser_->CompleteInitialization(); });
    WaitUntilNavigated();
    // The chrome waits for the browser's window.
    EXPECT_TRUE(Core()->Window().ExtendViewIntoTitleBar());
    // No activation is simulated before this check: the page takes the mode when the window
    // becomes available, not just when it changes.
    EXPECT_EQ(ui_.Run([&] { return page_->ActivationMode(); }), CoreWindowActivationMode::ActivatedInForeground);
    ui_.Run([&] { Core()->Window().SimulateActivation(false); });
    EXPECT_EQ(ui_.Run([&] { return page_->ActivationMode(); }), CoreWindowActivationMode::Deactivated);

    EXPECT_EQ(exits_.load(), 0);
    ui_.Run([&] { Core()->Window().SimulateClose(); });
    // The count is read without draining, so the exit has to take place while the close is being
    // handled. Status 0 marks a normal end, unlike the 1 of a failed start.
    EXPECT_EQ(exits_.load(), 1);
    EXPECT_EQ(LastExitReason(), "the application window was closed");
    EXPECT_EQ(lastExitStatus_.load(), 0);
}

}  // namespace
}  // namespace Dravin::Testing
