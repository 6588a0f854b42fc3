/*
 * Turns POSIX locale variables into an ordered list of language tags. Languages() answers from the
 * override if one is set, otherwise it passes the process environment to FromVariables, which
 * picks the variables that count and sends each name through ToLanguageTag. Names that give no tag
 * are dropped, and the list is never empty because "en-US" fills in. The override is the only
 * shared state and has its own mutex.
 */
#include "Platform/Storage/GlobalizationPreferences.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace Dravin::Platform::Storage {

namespace {

std::mutex overrideMutex;
std::optional<std::vector<std::string>> languagesOverride;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiAlnum(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }

// A variable set to empty text counts as unset, so an empty LC_ALL lets LC_MESSAGES decide.
std::optional<std::string> nonEmpty(const GlobalizationPreferences::VariableSource& variables, const char* name) {
    auto value = variables(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace

std::string GlobalizationPreferences::ToLanguageTag(const std::string& locale) {
    std::string_view name = locale;
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    std::string tag;
    std::size_t partIndex = 0;
    std::size_t start = 0;
    // "<=" lets a trailing separator produce one more, empty part: "fr_" is refused, not read as
    // "fr". After a normal last part, start is size + 1 and the loop ends.
    while (start <= name.size()) {
        const auto end = std::min(name.find_first_of("_-", start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || !std::all_of(part.begin(), part.end(), isAsciiAlnum)) return {};
        std::string piece(part);
        if (partIndex == 0) {
            // The language itself: letters only, lower case.
            if (piece.size() < 2 || piece.size() > 8 || !std::all_of(piece.begin(), piece.end(), isAsciiLetter))
                return {};
            // Setting bit 0x20 lowers an ASCII letter ('F' 0x46 becomes 'f' 0x66); it is correct
            // only because the part was checked to be all letters.
            for (char& c : piece) c = static_cast<char>(c | 0x20);
        } else if (piece.size() == 2 && std::all_of(piece.begin(), piece.end(), isAsciiLetter)) {
            for (char& c : piece) c = static_cast<char>(c & ~0x20);  // a region
        } else if (piece.size() == 4 && std::all_of(piece.begin(), piece.end(), isAsciiLetter)) {
            // "zh_hant_tw" becomes "zh-Hant-TW"; parts of other shapes, such as "419", keep their
            // spelling.
            piece[0] = static_cast<char>(piece[0] & ~0x20);  // a script
            for (std::size_t i = 1; i < piece.size(); ++i) piece[i] = static_cast<char>(piece[i] | 0x20);
        }
        tag += (partIndex == 0 ? "" : "-") + piece;
        ++partIndex;
        start = end + 1;
    }
    return tag;
}

std::vector<std::string> GlobalizationPreferences::FromVariables(const VariableSource& variables) {
    std::vector<std::string> languages;
    auto add = [&](const std::string& locale) {
        std::string tag = ToLanguageTag(locale);
        // Compared as tags, so "fr_FR.UTF-8" and "fr_FR" give one entry.
        if (!tag.empty() && std::find(languages.begin(), languages.end(), tag) == languages.end()) {
            languages.push_back(std::move(tag));
        }
    };
    // The first variable that is set wins even when it names no language: LC_ALL=C with LANG=fr_FR
    // gives just "en-US".
    auto messagesLocale = nonEmpty(variables, "LC_ALL");
    if (!messagesLocale) messagesLocale = nonEmpty(variables, "LC_MESSAGES");
    if (!messagesLocale) messagesLocale = nonEmpty(variables, "LANG");
    // LANGUAGE counts only when a locale other than C is in effect, as for gettext.
    if (const auto list = nonEmpty(variables, "LANGUAGE");
        list && messagesLocale && !ToLanguageTag(*messagesLocale).empty()) {
        std::size_t start = 0;
        while (start <= list->size()) {
            const auto end = std::min(list->find(':', start), list->size());
            add(list->substr(start, end - start));
            start = end + 1;
        }
    }
    // Comes after the list: LANGUAGE=de:fr with LANG=fr_FR.UTF-8 gives "de", "fr", "fr-FR".
    if (messagesLocale) add(*messagesLocale);
    if (languages.empty()) languages.emplace_back("en-US");
    return languages;
}

std::vector<std::string> GlobalizationPreferences::Languages() {
    {
        std::lock_guard lock(overrideMutex);
        if (languagesOverride) return *languagesOverride;
    }
    return FromVariables([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

void GlobalizationPreferences::OverrideLanguages(std::optional<std::vector<std::string>> languages) {
    std::lock_guard lock(overrideMutex);
    languagesOverride = std::move(languages);
}

}  // namespace Dravin::Platform::Storage
