/*
 * Checks the argument list with which the browser is started. Settings go into Build, which joins
 * its own switches with those from the settings and from the environment, filters some and merges
 * others. The tests look at the resulting list for what must be there, what must not, and in a few
 * places the order. Three settings shape it: headless or window, root or not, and the extra
 * arguments.
 */
#include "Platform/Browser/BrowserCommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using Dravin::Platform::Browser::BrowserCommandLine;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

// The features the browser always runs without: sandboxed frames in their own process, the
// network time query, the optimisation hints.
const std::string ours = "IsolateSandboxedIframes,NetworkTimeServiceQuerying,OptimizationHints";

// A match at position 0 means that the argument starts with the switch, so it is found with or
// without a value.
bool opensPort(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
        return a.rfind("--remote-debugging-port", 0) == 0 || a.rfind("--remote-debugging-address", 0) == 0;
    });
}

TEST(BrowserCommandLine, DrivenOverThePipeWithAPrivateProfileAndNoPort) {
    BrowserCommandLine::Settings settings;
    settings.UserDataFolder = "/data/BrowserProfile";
    // The debugging port and address are given once by each source, so the test shows that both
    // are filtered, while the harmless --lang=de beside them passes.
    settings.AdditionalArguments = "--remote-debugging-port=9222 --lang=de";
    settings.EnvironmentArguments = "--disable-features=HardwareMediaKeyHandling --remote-debugging-address=0.0.0.0";
    auto arguments = BrowserCommandLine::Build(settings);
    EXPECT_THAT(arguments, Contains("--remote-debugging-pipe"));
    EXPECT_THAT(arguments, Contains("--user-data-dir=/data/BrowserProfile"));
    // An application window, which Chromium opens only for a web address, named by its class.
    EXPECT_THAT(arguments, Contains("--app=data:dravin?,"));
    EXPECT_THAT(arguments, Contains("--class=Dravin"));
    EXPECT_THAT(arguments, Contains("--lang=de"));
    // The value from the environment comes first and the browser's own list is appended to it
    // after a comma.
    EXPECT_THAT(arguments, Contains("--disable-features=HardwareMediaKeyHandling," + ours));
    for (const char* quiet :
         {"--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
          "--gaia-url=http://127.0.0.1:9", "--component-updater=url-source=http://127.0.0.1:9/"}) {
        EXPECT_THAT(arguments, Contains(quiet));
    }
    EXPECT_FALSE(opensPort(arguments));
    // The sandbox is given up only when running as root, and --test-type belongs to that case too.
    EXPECT_THAT(arguments, Not(Contains("--no-sandbox")));
    EXPECT_THAT(arguments, Not(Contains("--test-type")));
    EXPECT_THAT(arguments, Not(Contains("--headless")));
}

TEST(BrowserCommandLine, AWindowOfRootHasNoBarWarningOfTheSandboxOverThePage) {
    BrowserCommandLine::Settings settings;
    settings.UserDataFolder = "/p";
    // Chromium does not start as root with its sandbox on, which is why --no-sandbox is expected
    // here; the window then also needs --test-type to keep the warning bar away.
    settings.RunningAsRoot = true;
    auto arguments = BrowserCommandLine::Build(settings);
    EXPECT_THAT(arguments, Contains("--no-sandbox"));
    EXPECT_THAT(arguments, Contains("--test-type"));
    EXPECT_THAT(arguments, Contains("--app=data:dravin?,"));
}

TEST(BrowserCommandLine, HeadlessAndRootAddTheirSwitches) {
    BrowserCommandLine::Settings settings;
    settings.UserDataFolder = "/p";
    settings.Headless = true;
    settings.RunningAsRoot = true;
    auto arguments = BrowserCommandLine::Build(settings);
    EXPECT_THAT(arguments, Contains("--headless"));
    EXPECT_THAT(arguments, Contains("--disable-gpu"));
    EXPECT_THAT(arguments, Contains("--no-sandbox"));
    // Without a window there is nothing to name or to show a bar in, so these switches stay out
    // even for root.
    for (const char* windowOnly : {"--app=data:dravin?,", "--class=Dravin", "--test-type"}) {
        EXPECT_THAT(arguments, Not(Contains(windowOnly)));
    }
    // The page to open must come last, after the switches.
    EXPECT_EQ(arguments.back(), "about:blank");
}

TEST(BrowserCommandLine, SandboxedFramesStayInTheirParentsProcessWhateverFeaturesAreTurnedOff) {
    struct Case {
        const char* additional;
        const char* environment;
        // The expected switches in their order. With "A" from the settings and "B" from the
        // environment there are two, and only the last one gets the browser's own features. An
        // empty list must not leave a comma in front of them.
        std::vector<std::string> featureSwitches;
    };
    // The browser reads only the last --disable-features; ours joins that one.
    const Case cases[] = {
        {"", "", {"--disable-features=" + ours}},
        {"--disable-features=A,B", "", {"--disable-features=A,B," + ours}},
        {"--disable-features=A", "--disable-features=B", {"--disable-features=A", "--disable-features=B," + ours}},
        {"--disable-features=", "", {"--disable-features=" + ours}},
    };
    for (const auto& [additional, environment, featureSwitches] : cases) {
        BrowserCommandLine::Settings settings;
        settings.UserDataFolder = "/p";
        settings.Headless = true;
        settings.AdditionalArguments = additional;
        settings.EnvironmentArguments = environment;
        auto arguments = BrowserCommandLine::Build(settings);
        std::vector<std::string> found;
        // Keeps the order and the duplicates, so the comparison also fails on an extra switch or
        // on one in the wrong place.
        std::copy_if(arguments.begin(), arguments.end(), std::back_inserter(found),
                     [](const std::string& a) { return a.rfind("--disable-features", 0) == 0; });
        EXPECT_EQ(found, featureSwitches) << additional << " | " << environment;
        EXPECT_EQ(arguments.back(), "about:blank");
    }
}

TEST(BrowserCommandLine, SplitsAtBlanksAndGroupsQuotes) {
    // Quotation marks group blanks and are then dropped, whether they enclose a whole argument or
    // just its value; runs of blanks yield no empty arguments.
    EXPECT_THAT(BrowserCommandLine::Split("  --a=1\t--b=\"two words\" \"--c\"  "),
                ElementsAre("--a=1", "--b=two words", "--c"));
    EXPECT_TRUE(BrowserCommandLine::Split("   ").empty());
}

}  // namespace
