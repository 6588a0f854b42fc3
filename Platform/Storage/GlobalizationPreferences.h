#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Dravin::Platform::Storage {

// The user's preferred languages as BCP-47 tags ("fr-FR"), most preferred first.
class GlobalizationPreferences {
public:
    using VariableSource = std::function<std::optional<std::string>(const char* name)>;

    // From the POSIX locale variables of this process, or the override.
    static std::vector<std::string> Languages();

    // The list that `variables` gives: the entries of LANGUAGE (a ':' list), then the
    // messages locale (LC_ALL, else LC_MESSAGES, else LANG), each as a tag, without
    // repeats; "C" and "POSIX" name no language. "en-US" when nothing names one.
    static std::vector<std::string> FromVariables(const VariableSource& variables);

    // "fr_FR.UTF-8@euro" -> "fr-FR"; empty for "C", "POSIX" and text that names no language.
    static std::string ToLanguageTag(const std::string& locale);

    // Makes Languages() report `languages` (tests acting as another user); nullopt
    // restores the environment's list.
    static void OverrideLanguages(std::optional<std::vector<std::string>> languages);
};

}  // namespace Dravin::Platform::Storage
