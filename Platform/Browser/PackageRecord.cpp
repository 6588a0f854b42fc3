#include "Platform/Browser/PackageRecord.h"

#include "Platform/Browser/BrowserRuntimeVersionCache.h"

#include <fstream>
#include <ios>
#include <iterator>
#include <system_error>
#include <vector>

namespace Dravin::Platform::Browser {

namespace {

// Empty when the file cannot be read: a folder in its place, or a read that fails, is no
// record either, and the browser is asked instead.
std::string readAll(const std::filesystem::path& file) {
    try {
        std::ifstream in(file, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// Whether `text`, one path a line, holds `path` as a line of its own.
bool listsLine(std::string_view text, std::string_view path) {
    for (std::size_t at = text.find(path); at != std::string_view::npos; at = text.find(path, at + 1)) {
        const auto end = at + path.size();
        if ((at == 0 || text[at - 1] == '\n') && (end == text.size() || text[end] == '\n')) return true;
    }
    return false;
}

// The value of the field `name` in one stanza of the status file; empty when it has none.
std::string_view field(std::string_view stanza, std::string_view name) {
    for (std::size_t at = 0; at < stanza.size();) {
        auto end = stanza.find('\n', at);
        if (end == std::string_view::npos) end = stanza.size();
        const auto line = stanza.substr(at, end - at);
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            auto value = line.substr(name.size() + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return value;
        }
        at = end + 1;
    }
    return {};
}

// The version of the installed package `package` in the status file's `text`.
std::optional<std::string> installedVersion(std::string_view text, std::string_view package) {
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find("\n\n", at);
        if (end == std::string_view::npos) end = text.size();
        const auto stanza = text.substr(at, end - at);
        at = end + 2;
        if (field(stanza, "Package") != package) continue;
        // "want ok installed": anything else (half installed, config files only) does not count.
        const auto status = field(stanza, "Status");
        if (!status.ends_with(" ok installed")) continue;
        return std::string(field(stanza, "Version"));
    }
    return std::nullopt;
}

// The upstream part of a package version: "2:156.0.8078.149-1~deb12u1" gives
// "156.0.8078.149".
std::string_view upstreamVersion(std::string_view version) {
    if (const auto colon = version.find(':'); colon != std::string_view::npos) version.remove_prefix(colon + 1);
    if (const auto dash = version.rfind('-'); dash != std::string_view::npos) version = version.substr(0, dash);
    return version;
}

}  // namespace

std::optional<std::string> PackageRecord::BrowserVersion(const std::filesystem::path& executable,
                                                         const std::filesystem::path& folder) {
    // The list names the file as the package put it; PATH may reach it through a link.
    std::vector<std::filesystem::path> paths{executable};
    std::error_code error;
    if (auto resolved = std::filesystem::weakly_canonical(executable, error); !error && resolved != executable) {
        paths.push_back(std::move(resolved));
    }
    for (const auto& path : paths) {
        const auto package = path.filename().string();
        if (package.empty() || package.front() == '.') continue;
        if (!listsLine(readAll(folder / "info" / (package + ".list")), path.string())) continue;
        const auto version = installedVersion(readAll(folder / "status"), package);
        if (!version) return std::nullopt;
        const auto upstream = upstreamVersion(*version);
        if (!BrowserRuntimeVersionCache::IsVersion(upstream)) return std::nullopt;
        return std::string(upstream);
    }
    return std::nullopt;
}

}  // namespace Dravin::Platform::Browser
