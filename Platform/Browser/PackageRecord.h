#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Platform::Browser {

// What the distribution's package database (dpkg's) records of the package that installed
// a browser: its version, read from a few files instead of asked of the browser, which
// costs a start of it (through a distribution's wrapper script, a shell's as well).
class PackageRecord {
public:
    static constexpr std::string_view DefaultFolder = "/var/lib/dpkg";

    // The upstream version ("156.0.8078.149") of the installed package that bears the
    // executable's name, as a distribution's browser command does, and lists the
    // executable among its files; nothing when there is none, it is not installed, or its
    // version is not four numbers. `folder` is the database's folder.
    static std::optional<std::string> BrowserVersion(const std::filesystem::path& executable,
                                                     const std::filesystem::path& folder = DefaultFolder);
};

}  // namespace Dravin::Platform::Browser
