#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <string>
#include <tuple>
#include <vector>

namespace Dravin::Models {

// What the page learns of the host in the answer to its greeting.
struct HostInfo {
    std::string AppVersion;
    bool IsInXBox = false;
    std::vector<std::string> Languages;
    std::string SelectedLanguage;
    std::string Theme;
    // The page's own configuration, opaque text.
    std::string Config;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{
            JsonField("AppVersion", &HostInfo::AppVersion), JsonField("IsInXBox", &HostInfo::IsInXBox),
            JsonField("Languages", &HostInfo::Languages),   JsonField("SelectedLanguage", &HostInfo::SelectedLanguage),
            JsonField("Theme", &HostInfo::Theme),           JsonField("Config", &HostInfo::Config)};
    }
};

}  // namespace Dravin::Models
