/*
 * Reads and writes the language override as one entry of the local settings; no copy is kept here,
 * so each read asks the container.
 */
#include "Platform/Storage/ApplicationLanguages.h"

#include "Platform/Storage/ApplicationData.h"

namespace Dravin::Platform::Storage {

namespace {
constexpr const char* OverrideKey = "PrimaryLanguageOverride";
}

std::string ApplicationLanguages::PrimaryLanguageOverride() {
    const auto value = ApplicationData::Current().LocalSettings()->Lookup(OverrideKey);
    if (!value) return {};
    // An entry of another kind, such as a number, counts as no override.
    const auto* text = std::get_if<std::string>(&*value);
    return text ? *text : std::string();
}

void ApplicationLanguages::PrimaryLanguageOverride(const std::string& language) {
    auto settings = ApplicationData::Current().LocalSettings();
    if (language.empty()) {
        settings->Remove(OverrideKey);
    } else {
        settings->Insert(OverrideKey, language);
    }
}

}  // namespace Dravin::Platform::Storage
