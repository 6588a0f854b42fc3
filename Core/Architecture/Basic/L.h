#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// Resource strings of a native localisation scheme. Its initialisation asks for the first
// supported language, which has no implementation, so it fails, and every use of L meets
// that failure; String logs it and gives the key itself.
class L {
public:
    // The language of the lookups. Throws the initialisation's failure.
    static const std::string& LanguageCode();

    // The key itself: no resource map ships with the application. The initialisation's
    // failure is logged at Error with its full text.
    static std::string String(std::string_view key);

    // String(key) as a format with the values as {0}, {1}... Throws FormatException when
    // that text is no format for them.
    template <typename... Values>
    static std::string String(std::string_view key, const Values&... values) {
        return format(key, fmt::make_format_args(values...));
    }

    // None of these is implemented: each throws NotImplementedException.
    static std::string GetFirstSupportLanguageCode();
    static std::string GetFirstSupportLanguage();
    static std::string GetSelectedLanguage();
    static void SelectLanguage(const std::string& language);

private:
    static std::string format(std::string_view key, fmt::format_args values);
};

}  // namespace Dravin::Architecture::Basic
