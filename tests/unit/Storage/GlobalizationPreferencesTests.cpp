/*
 * Checks how locale names become language tags and how the list of preferred languages is built
 * from the environment. The variables come from a lookup function given by the test, so the real
 * environment plays no part except in the override test.
 */
#include "Platform/Storage/GlobalizationPreferences.h"

#include <gtest/gtest.h>

#include <map>

namespace Dravin::Platform::Storage {
namespace {

// Encoding and modifier are cut off, underscores become hyphens, and case is put right: "EN_us"
// gives "en-US". An empty tag stands for a name that gives no language, such as "C", "x" or one
// with stray characters.
TEST(GlobalizationPreferences, LocaleNamesBecomeLanguageTags) {
    for (const auto& [locale, tag] : std::map<std::string, std::string>{
             {"fr_FR.UTF-8", "fr-FR"},
             {"de_DE@euro", "de-DE"},
             {"zh_Hans_CN.UTF-8", "zh-Hans-CN"},
             {"EN_us", "en-US"},
             {"pt", "pt"},
             {"C", ""},
             {"C.UTF-8", ""},
             {"POSIX", ""},
             {"", ""},
             {"x", ""},
             {"fr_FR;rm", ""},
         }) {
        EXPECT_EQ(GlobalizationPreferences::ToLanguageTag(locale), tag) << locale;
    }
}

// LC_ALL wins over LC_MESSAGES, and that over LANG. LANGUAGE replaces the result with its own
// list, but not when the locale is "C". Empty or absent variables lead to "en-US".
TEST(GlobalizationPreferences, TheListFollowsTheLocaleVariables) {
    using Variables = std::map<std::string, std::string>;
    struct Case {
        Variables variables;
        std::vector<std::string> languages;
    };
    for (const Case& c : {
             Case{{{"LANG", "fr_FR.UTF-8"}}, {"fr-FR"}},
             Case{{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, {"de-DE"}},
             Case{{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "it_IT"}}, {"it-IT"}},
             Case{{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "pt_BR:en:fr_FR"}}, {"pt-BR", "en", "fr-FR"}},
             Case{{{"LANG", "C"}, {"LANGUAGE", "pt_BR"}}, {"en-US"}},
             Case{{{"LANG", ""}, {"LC_ALL", ""}}, {"en-US"}},
             Case{{}, {"en-US"}},
         }) {
        const auto languages =
            GlobalizationPreferences::FromVariables([&](const char* name) -> std::optional<std::string> {
                auto found = c.variables.find(name);
                return found == c.variables.end() ? std::nullopt : std::optional<std::string>(found->second);
            });
        EXPECT_EQ(languages, c.languages);
    }
}

TEST(GlobalizationPreferences, AnOverrideReplacesTheEnvironmentsList) {
    GlobalizationPreferences::OverrideLanguages(std::vector<std::string>{"ja-JP", "en-US"});
    EXPECT_EQ(GlobalizationPreferences::Languages(), (std::vector<std::string>{"ja-JP", "en-US"}));
    // The override is static and outlives the test, so it is taken back here; Languages must then
    // still give at least one entry.
    GlobalizationPreferences::OverrideLanguages(std::nullopt);
    EXPECT_FALSE(GlobalizationPreferences::Languages().empty());
}

}  // namespace
}  // namespace Dravin::Platform::Storage
