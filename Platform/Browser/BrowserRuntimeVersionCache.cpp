/*
 * Keeps a JSON object on disk that maps an executable's path to a stamp of its file plus a
 * version. Lookup stamps the file afresh and accepts the entry only while each stamp field equals
 * the recorded one; Store merges a newly stamped entry into what the file holds and swaps the
 * result in by rename. No entries stay in memory between calls, so both read the file anew.
 */
#include "Platform/Browser/BrowserRuntimeVersionCache.h"

#include "Core/Architecture/Logger/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <system_error>

namespace Dravin::Platform::Browser {

using Architecture::Logger::Log;
using nlohmann::json;

namespace {

// Widened before multiplying, so the product is 64-bit whatever time_t is: 2 s and 5 ns give
// 2000000005.
std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The executable's file as it is now, in the form an entry records it; nothing for a
// file that cannot be read.
std::optional<json> fileStamp(const std::filesystem::path& executable) {
    struct stat status {};
    // stat follows symbolic links, so a link pointed at another file yields that file's inode and
    // the old entry stops matching.
    if (::stat(executable.c_str(), &status) != 0) return std::nullopt;
    return json{{"Device", static_cast<std::uint64_t>(status.st_dev)},
                {"Inode", static_cast<std::uint64_t>(status.st_ino)},
                {"Size", static_cast<std::int64_t>(status.st_size)},
                {"Modified", nanoseconds(status.st_mtim)},
                {"Changed", nanoseconds(status.st_ctim)}};
}

// The file's entries; an empty object for a file that is missing or not ours.
json readEntries(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return json::object();
    // With the last argument false, malformed or empty input gives a discarded value instead of an
    // exception; that is no object, so it counts as no entries.
    json entries = json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), nullptr, false);
    return entries.is_object() ? entries : json::object();
}

// Walks the stamp's keys, not the entry's, so the extra "Version" does not disturb the comparison.
// The version check lets Lookup read the string without testing its type again.
bool isEntryFor(const json& entry, const json& stamp) {
    if (!entry.is_object()) return false;
    for (const auto& [key, value] : stamp.items()) {
        auto recorded = entry.find(key);
        if (recorded == entry.end() || *recorded != value) return false;
    }
    auto version = entry.find("Version");
    return version != entry.end() && version->is_string() &&
           BrowserRuntimeVersionCache::IsVersion(version->get_ref<const std::string&>());
}

}  // namespace

std::optional<std::string> BrowserRuntimeVersionCache::Lookup(const std::filesystem::path& executable) const {
    const auto stamp = fileStamp(executable);
    if (!stamp) return std::nullopt;
    const json entries = readEntries(file_);
    auto entry = entries.find(executable.string());
    if (entry == entries.end() || !isEntryFor(*entry, *stamp)) return std::nullopt;
    return (*entry)["Version"].get<std::string>();
}

void BrowserRuntimeVersionCache::Store(const std::filesystem::path& executable, const std::string& version) const {
    auto stamp = fileStamp(executable);
    if (!stamp || !IsVersion(version)) return;
    // One writer at a time, so that no entry of this process is lost.
    static std::mutex writing;
    // The mutex is static because separate cache objects may share a file, and threads of one
    // process share the temporary name below.
    std::lock_guard lock(writing);
    json entries = readEntries(file_);
    (*stamp)["Version"] = version;
    entries[executable.string()] = std::move(*stamp);

    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    auto temporary = file_;
    temporary += ".tmp-" + std::to_string(::getpid());
    bool written;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << entries.dump(2);
        // Buffered output may fail only when flushed, so the result is taken after it; the block
        // then closes the file before the rename.
        written = static_cast<bool>(out.flush());
    }
    if (written) std::filesystem::rename(temporary, file_, error);
    if (!written || error) {
        Log::Warning("The browser version could not be recorded in {File} ({Failure}); the next start asks again",
                     file_.string(), written ? error.message() : std::string("writing failed"));
        std::filesystem::remove(temporary, error);
    }
}

// The whole text must match: "156.0.8078" has too few parts and a trailing newline fails too.
bool BrowserRuntimeVersionCache::IsVersion(std::string_view text) {
    static const std::regex pattern(R"(\d{1,9}\.\d{1,9}\.\d{1,9}\.\d{1,9})");
    return std::regex_match(text.begin(), text.end(), pattern);
}

}  // namespace Dravin::Platform::Browser
