#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Platform::Browser {

// What a browser executable said its version was, kept in a file, so that a start does
// not run the browser once more only to ask. An entry holds for the executable's file as
// it was when asked (device, inode, size, modification and change times); a file that
// has changed since is asked again. An entry, or a whole file, that is not what this
// class writes is ignored, and replaced by the next Store.
class BrowserRuntimeVersionCache {
public:
    // The file's name in the local data folder.
    static constexpr std::string_view FileName = "BrowserVersions.json";

    explicit BrowserRuntimeVersionCache(std::filesystem::path file) : file_(std::move(file)) {}

    // The version recorded for `executable` as it is now; nothing when none holds.
    std::optional<std::string> Lookup(const std::filesystem::path& executable) const;

    // Records `version` for `executable` as it is now, keeping the other executables'
    // entries. The file is replaced whole (written beside it, then renamed); a failure is
    // logged and only costs the next start another question.
    void Store(const std::filesystem::path& executable, const std::string& version) const;

    // Four dot-separated numbers: "156.0.8078.149".
    static bool IsVersion(std::string_view text);

private:
    std::filesystem::path file_;
};

}  // namespace Dravin::Platform::Browser
