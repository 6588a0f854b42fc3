/*
 * Checks where the helper looks for a browser runtime, in which order, and what it logs and sets
 * on the way. The first group covers the custom path, which can come from a stored setting or an
 * environment variable. The second runs the whole search through the fixture's hooks: the
 * installed runtime, then the custom folder, then the fixed one in the local data folder. The
 * table tests repeat many rounds inside one fixture, so they reset the inputs and count log
 * events, tries and variable writes from where the previous round ended.
 */
#include "RuntimeFixture.h"

#include <gmock/gmock.h>

namespace Dravin::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The log lines for a path taken from the application setting and from the environment variable;
// the path follows the prefix directly.
constexpr const char* fromSetting = "从应用设置加载自定义 WebView2 路径: ";
constexpr const char* fromVariable = "从环境变量加载自定义 WebView2 路径: ";

class CustomRuntimePathTest : public RuntimeFixture {};

// Both sources are applied in turn, the setting first, and the variable then replaces it. That is
// why both log lines must appear, and in that order.
TEST_F(CustomRuntimePathTest, TheVariableWinsOverTheSettingWhenBothNameFolders) {
    const auto stored = MakeFolder("stored").string();
    const auto variable = MakeFolder("variable").string();
    settings_->Insert("WebView2CustomPath", stored);
    variables_["WEBVIEW2_RUNTIME_PATH"] = variable;

    WebView2Helper::LoadCustomRuntimePath();

    EXPECT_EQ(WebView2Helper::CustomRuntimePath(), variable);
    EXPECT_THAT(Lines(), HasSubstr(fromSetting + stored));
    EXPECT_THAT(Lines(), HasSubstr(fromVariable + variable));
    EXPECT_LT(Lines().find(fromSetting), Lines().find(fromVariable));
}

// A value counts only when it is a text that names an existing folder; otherwise it must leave
// both the path and the log as they were.
TEST_F(CustomRuntimePathTest, UnusableValuesAreIgnoredWithoutALogLine) {
    struct Case {
        const char* name;
        std::optional<Platform::Storage::PropertyValue> setting;
        std::optional<std::string> variable;
        std::string expected;  // "stored" names the existing folder
    };
    const auto existing = MakeFolder("stored").string();
    const auto missing = (folder_.Path() / "missing").string();
    // With the stored folder as the setting and a missing folder in the variable, the setting
    // stays in force: an unusable variable does not clear a path that was already found.
    const std::vector<Case> cases{
        {"setting alone", Platform::Storage::PropertyValue(existing), std::nullopt, existing},
        {"setting names no folder", Platform::Storage::PropertyValue(missing), std::nullopt, ""},
        {"empty setting", Platform::Storage::PropertyValue(std::string()), std::nullopt, ""},
        {"setting not text", Platform::Storage::PropertyValue(std::int64_t{7}), std::nullopt, ""},
        {"variable names no folder", Platform::Storage::PropertyValue(existing), missing, existing},
        {"empty variable", std::nullopt, std::string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings_->Clear();
        if (c.setting) settings_->Insert("WebView2CustomPath", *c.setting);
        variables_.clear();
        if (c.variable) variables_["WEBVIEW2_RUNTIME_PATH"] = *c.variable;
        // The path outlives a round, so without this reset an ignored value would appear to have
        // produced the path of the round before.
        WebView2Helper::SetCustomRuntimePath("");
        const auto before = log_.Events().size();

        WebView2Helper::LoadCustomRuntimePath();

        EXPECT_EQ(WebView2Helper::CustomRuntimePath(), c.expected);
        const auto events = log_.Events();
        // The log keeps the events of earlier rounds, so only the growth since this round began is
        // compared.
        const std::size_t written = events.size() - before;
        EXPECT_EQ(written, c.expected.empty() ? 0u : 2u) << "a set path logs its setting and its source";
    }
}

TEST_F(CustomRuntimePathTest, StartVariablesAreSet) {
    WebView2Helper::ConfigureWebView2Environment();
    // ElementsAre is exact: these two writes, in this order, and no others.
    EXPECT_THAT(VariablesSet(),
                ElementsAre(std::pair<std::string, std::string>{"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                                                                "--disable-features=HardwareMediaKeyHandling"},
                            std::pair<std::string, std::string>{"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", "FF151515"}));
    EXPECT_THAT(Lines(), HasSubstr("WebView2 环境变量配置完成"));
}

class RuntimeSearchTest : public RuntimeFixture {};

// A source that gives no environment passes the search on to the next one, but a source that
// throws ends it, even if a later source would have worked.
TEST_F(RuntimeSearchTest, SourcesAreTriedInOrderUntilOneGivesAnEnvironment) {
    struct Case {
        const char* name;
        std::string systemVersion;
        // Keyed by short labels, because the real paths exist only once the fixture has its
        // temporary folder. The loop turns the labels into paths for the script and the recorded
        // paths back into labels for the comparison.
        std::map<std::string, Outcome> outcomes;  // "system", "custom", "fixed"
        bool customFolder;
        bool fixedFolder;
        std::vector<std::string> tried;
        std::string chosen;   // empty: the search fails
        std::string failure;  // part of the failure's message
    };
    const std::string noRuntime = "无法初始化 WebView2 环境。请手动安装 Microsoft Edge WebView2 Runtime。";
    // In the second case the installed runtime is tried and gives nothing, so the custom folder is
    // tried and chosen, and the fixed folder is left alone although it exists. In the third the
    // installed runtime throws, so the list of tries stops at "system" and its message reaches the
    // caller.
    const std::vector<Case> cases{
        {"installed runtime", "156.0.1.2", {{"system", Outcome::Environment}}, true, true, {"system"}, "system", ""},
        {"installed runtime gives none",
         "156.0.1.2",
         {{"system", Outcome::None}, {"custom", Outcome::Environment}},
         true,
         true,
         {"system", "custom"},
         "custom",
         ""},
        {"installed runtime fails: the search ends",
         "156.0.1.2",
         {{"system", Outcome::Failure}, {"custom", Outcome::Environment}, {"fixed", Outcome::Environment}},
         true,
         true,
         {"system"},
         "",
         "creation failed at system"},
        {"no installed runtime, custom gives none",
         "",
         {{"custom", Outcome::None}, {"fixed", Outcome::Environment}},
         true,
         true,
         {"custom", "fixed"},
         "fixed",
         ""},
        {"custom fails",
         "",
         {{"custom", Outcome::Failure}, {"fixed", Outcome::Environment}},
         true,
         true,
         {"custom"},
         "",
         "creation failed at"},
        {"no custom folder", "", {{"fixed", Outcome::Environment}}, false, true, {"fixed"}, "fixed", ""},
        {"fixed gives none", "", {{"fixed", Outcome::None}}, false, true, {"fixed"}, "", noRuntime},
        {"nothing at all", "", {}, false, false, {}, "", noRuntime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from an empty folder, so that only the folders its flags ask for
        // exist.
        std::filesystem::remove_all(folder_.Path());
        std::filesystem::create_directories(folder_.Path());
        const std::string custom = (folder_.Path() / "custom").string();
        const std::string fixed = RuntimeFolder().string();
        if (c.customFolder) std::filesystem::create_directories(custom);
        if (c.fixedFolder) std::filesystem::create_directories(fixed);
        // The custom path is set even when its folder was not created, so the "no custom folder"
        // case shows that a missing folder is passed over without a try.
        WebView2Helper::SetCustomRuntimePath(custom);
        systemVersion_ = c.systemVersion;
        outcomes_.clear();
        std::map<std::string, std::string> sources{{"system", "system"}, {"custom", custom}, {"fixed", fixed}};
        for (const auto& [source, outcome] : c.outcomes) outcomes_[sources[source]] = outcome;
        InstallHooks();
        // The fixture's lists run on through all rounds; these sizes mark where this round's
        // entries begin.
        const auto triedBefore = Tried().size();
        const auto setBefore = VariablesSet().size();
        const auto folderTriesBefore = FolderVariableWhenTried().size();

        WebView2Helper::Environment environment;
        std::string failure;
        try {
            // Get rethrows the failure of the search, so running out of sources reaches this catch
            // too. On success the text stays empty, which is checked below.
            environment = WebView2Helper::CreateWebView2EnvironmentAsync().Get();
        } catch (const std::exception& e) {
            failure = e.what();
        }

        const auto allTried = Tried();
        std::vector<std::string> tried;
        for (auto i = triedBefore; i < allTried.size(); ++i) {
            for (const auto& [name, path] : sources) {
                if (path == allTried[i]) tried.push_back(name);
            }
        }
        EXPECT_THAT(tried, ElementsAreArray(c.tried));
        // The host page's control starts from the default environment: a folder is named in the variable
        // before it is tried, and the chosen one stays named there.
        const auto allSet = VariablesSet();
        const std::vector<std::pair<std::string, std::string>> set(allSet.begin() + static_cast<long>(setBefore),
                                                                   allSet.end());
        std::vector<std::pair<std::string, std::string>> expectedSet;
        std::vector<std::string> expectedAtTry;
        for (const auto& source : c.tried) {
            // The installed runtime is tried without a folder, so no variable is written for it
            // and the fixture notes none.
            if (source == "system") continue;
            expectedSet.emplace_back("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", sources[source]);
            expectedAtTry.push_back(sources[source]);
        }
        EXPECT_THAT(set, ElementsAreArray(expectedSet));
        const auto allAtTry = FolderVariableWhenTried();
        EXPECT_THAT(std::vector<std::string>(allAtTry.begin() + static_cast<long>(folderTriesBefore), allAtTry.end()),
                    ElementsAreArray(expectedAtTry));
        if (c.chosen.empty()) {
            EXPECT_EQ(environment, nullptr);
            EXPECT_THAT(failure, HasSubstr(c.failure));
            // The message the caller receives must also be the one in the log.
            EXPECT_THAT(Lines(), HasSubstr("WebView2 环境创建失败: " + failure));
        } else {
            EXPECT_NE(environment, nullptr);
            EXPECT_THAT(failure, IsEmpty());
            // Nothing was written when the installed runtime answered. Otherwise the last write
            // must name the chosen folder, not one that was tried before it.
            if (!set.empty()) {
                EXPECT_EQ(set.back().second, sources[c.chosen]);
            }
        }
    }
}

// With no version, no custom path and no fixed folder, the search runs through all its steps and
// fails.
TEST_F(RuntimeSearchTest, FindingNoRuntimeLogsEachStep) {
    // The failure itself is not of interest here, and Wait, unlike Get in the test above, is
    // expected to return without throwing it.
    WebView2Helper::CreateWebView2EnvironmentAsync().Wait();
    const std::string lines = Lines();
    const std::vector<std::string> expected{"开始检查 WebView2 运行时...",
                                            "系统未检测到 WebView2 Runtime 或创建失败，尝试使用本地运行时...",
                                            "所有 WebView2 初始化方法都失败了", "WebView2 环境创建失败: "};
    std::size_t at = 0;
    for (const auto& line : expected) {
        // Each search starts at the previous match, so a line that is present but came too early
        // is reported as missing.
        const auto found = lines.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in\n" << lines;
        at = found;
    }
    // The line announcing an installed version must not appear, since the scripted version is
    // empty.
    EXPECT_THAT(lines, Not(HasSubstr("检测到系统 WebView2 Runtime 版本")));
}

// An empty version and a query that throws both end as "no version" for the caller; only the
// second leaves a log line.
TEST_F(RuntimeSearchTest, VersionQueriesReportAbsenceAndFailure) {
    systemVersion_ = "";
    InstallHooks();
    EXPECT_FALSE(WebView2Helper::GetWebView2RuntimeVersionAsync().Get().has_value());
    EXPECT_FALSE(WebView2Helper::CheckWebView2RuntimeAvailabilityAsync().Get());

    WebView2Helper::Hooks failing;
    failing.GetAvailableBrowserVersionString = []() -> std::string { throw std::runtime_error("no answer"); };
    failing.LocalFolder = [this] { return Local(); };
    // This replaces the whole set of hooks, so InstallHooks has to bring the fixture's own back
    // before the last part.
    WebView2Helper::SetHooks(std::move(failing));
    EXPECT_FALSE(WebView2Helper::GetWebView2RuntimeVersionAsync().Get().has_value());
    EXPECT_THAT(Lines(), HasSubstr("获取 WebView2 版本失败: std::runtime_error: no answer"));

    systemVersion_ = "156.0.1.2";
    InstallHooks();
    EXPECT_EQ(WebView2Helper::GetWebView2RuntimeVersionAsync().Get(), "156.0.1.2");
    EXPECT_TRUE(WebView2Helper::CheckWebView2RuntimeAvailabilityAsync().Get());
}

// The outer folder alone is not enough: the version folder inside it must exist as well.
TEST_F(RuntimeSearchTest, TheFixedRuntimeCountsOnlyWhenItsFolderExists) {
    EXPECT_FALSE(WebView2Helper::GetFixedRuntimePathAsync().Get().has_value());
    std::filesystem::create_directories(FixedFolder());
    EXPECT_FALSE(WebView2Helper::GetFixedRuntimePathAsync().Get().has_value());
    std::filesystem::create_directories(RuntimeFolder());
    EXPECT_EQ(WebView2Helper::GetFixedRuntimePathAsync().Get(), RuntimeFolder().string());
}

TEST_F(RuntimeSearchTest, SavingAPathStoresAndUsesIt) {
    // Nothing here creates this folder. Saving takes the path as given, unlike loading, which
    // ignores a path that names no folder.
    WebView2Helper::SaveCustomRuntimePath("/opt/browser");
    EXPECT_EQ(WebView2Helper::CustomRuntimePath(), "/opt/browser");
    EXPECT_EQ(settings_->Lookup("WebView2CustomPath"), Platform::Storage::PropertyValue(std::string("/opt/browser")));
    EXPECT_THAT(Lines(), HasSubstr("保存自定义 WebView2 路径: /opt/browser"));
}

}  // namespace
}  // namespace Dravin::Testing
