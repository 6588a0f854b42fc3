/*
 * Keeps settings in a map in memory that mirrors one JSON file. The constructor loads the file
 * once, and lookups then read only the map. A change is made on a copy, written out by persist and
 * swapped in only after the write succeeds, so memory never gets ahead of the file. One mutex
 * covers the map and the writing, so changes run one at a time and readers wait for a write in
 * progress.
 */
#include "Platform/Storage/ApplicationDataContainer.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace Dravin::Platform::Storage {

using Architecture::Basic::ArgumentException;
using Architecture::Logger::Log;

namespace {

std::system_error fileError(int error, const std::string& what, const std::filesystem::path& path) {
    return std::system_error(error, std::generic_category(), what + " " + path.string());
}

// Runs before the lock is taken and before anything is changed, so a refused value leaves both map
// and file alone.
void checkValue(const std::string& key, const PropertyValue& value) {
    if (key.empty()) throw ArgumentException("The local settings store refuses an empty key", "key");
    // The size is in bytes, not characters: a key of two-byte UTF-8 letters holds at most 127 of
    // them.
    if (key.size() > ApplicationDataContainer::MaxKeyLength) {
        throw ArgumentException("The local settings store refuses a key of " + std::to_string(key.size()) +
                                    " bytes; keys hold at most " +
                                    std::to_string(ApplicationDataContainer::MaxKeyLength),
                                "key");
    }
    if (const auto* text = std::get_if<std::string>(&value);
        text && text->size() > ApplicationDataContainer::MaxValueBytes) {
        throw ArgumentException("The local settings store refuses the value of \"" + key +
                                    "\": " + std::to_string(text->size()) + " bytes of text, more than the " +
                                    std::to_string(ApplicationDataContainer::MaxValueBytes) + " a value holds",
                                "value");
    }
    // JSON has no NaN or infinity. The library would write null, which fromJson refuses, and the
    // whole file would be set aside at the next load.
    if (const auto* number = std::get_if<double>(&value); number && !std::isfinite(*number)) {
        throw ArgumentException(
            "The local settings store refuses the value of \"" + key + "\": a floating value must be finite", "value");
    }
}

// The JSON kind follows from the alternative the variant holds, so fromJson can later tell the
// kinds apart.
nlohmann::json toJson(const PropertyValue& value) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

// Only what the writer writes is taken back; anything else means the file is not ours.
std::optional<PropertyValue> fromJson(const nlohmann::json& json) {
    switch (json.type()) {
    case nlohmann::json::value_t::string:
        return PropertyValue(json.get<std::string>());
    case nlohmann::json::value_t::boolean:
        return PropertyValue(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return PropertyValue(json.get<std::int64_t>());
    // The parser gives whole numbers without a minus sign as unsigned, so a stored 5 comes back
    // through here and a stored -5 through the case above.
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = json.get<std::uint64_t>();
        // 9223372036854775807 still fits; one more would turn negative in the cast, so it is
        // refused.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return PropertyValue(static_cast<std::int64_t>(number));
    }
    // The writer keeps a decimal point in whole floating values, such as 2.0, so they come back as
    // floating values and not as integers.
    case nlohmann::json::value_t::number_float:
        return PropertyValue(json.get<double>());
    default:
        return std::nullopt;
    }
}

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, where localtime would share one between
    // threads.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

void writeAll(int fd, const std::string& text, const std::filesystem::path& path) {
    std::size_t written = 0;
    while (written < text.size()) {
        // write may take only part of the text: if 100 of 300 bytes went out, the next round
        // starts at byte 100 with 200 left.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same piece is
            // tried again.
            if (errno == EINTR) continue;
            throw fileError(errno, "Cannot write the local settings file", path);
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

// No lock is needed for load, as no other thread can know the object yet.
ApplicationDataContainer::ApplicationDataContainer(std::filesystem::path file) : file_(std::move(file)) { load(); }

std::optional<PropertyValue> ApplicationDataContainer::Lookup(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    // The value is copied while the lock is held, so a later change cannot touch what the caller
    // got.
    return found->second;
}

bool ApplicationDataContainer::HasKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

std::size_t ApplicationDataContainer::Size() const {
    std::lock_guard lock(mutex_);
    return values_.size();
}

void ApplicationDataContainer::Insert(const std::string& key, PropertyValue value) {
    // Must come before the move of `value` and before the early return below.
    checkValue(key, value);
    std::lock_guard lock(mutex_);
    // No change, no write: the host page stores the same folder at every start.
    if (const auto found = values_.find(key); found != values_.end() && found->second == value) return;
    Values changed = values_;
    changed.insert_or_assign(key, std::move(value));
    // If this throws, the copy is dropped and values_ still holds the old settings. The lock is
    // kept meanwhile because all writes share one temporary file name.
    persist(changed);
    values_.swap(changed);
}

bool ApplicationDataContainer::Remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    // An absent key costs no write.
    if (!values_.contains(key)) return false;
    Values changed = values_;
    changed.erase(key);
    persist(changed);
    values_.swap(changed);
    return true;
}

void ApplicationDataContainer::Clear() {
    std::lock_guard lock(mutex_);
    if (values_.empty()) return;
    // Writes an empty JSON object; the file itself is not deleted. The map is emptied only once
    // that has succeeded.
    persist({});
    values_.clear();
}

void ApplicationDataContainer::load() {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is the normal first start: the container is simply empty and nothing is
        // logged.
        if (errno != ENOENT) moveAside("it cannot be opened: " + std::generic_category().message(errno));
        return;
    }
    std::string text;
    char buffer[16384];
    // Kept apart from errno, which the close after the loop may overwrite.
    int readError = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            readError = errno;
            break;
        }
    }
    ::close(fd);
    if (readError != 0) {
        moveAside("it cannot be read: " + std::generic_category().message(readError));
        return;
    }
    // With the last argument false the parser returns a discarded value where it would otherwise
    // throw. An empty file ends up here too, as it is not valid JSON.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        moveAside("it is not valid JSON");
        return;
    }
    if (!json.is_object()) {
        moveAside("it does not hold a JSON object");
        return;
    }
    Values values;
    for (const auto& [key, item] : json.items()) {
        auto value = fromJson(item);
        if (!value) {
            // One unusable value rejects the whole file; the values already collected are local
            // and are dropped with it.
            moveAside("the value of \"" + key + "\" is not text, a number or true/false");
            return;
        }
        values.emplace(key, std::move(*value));
    }
    // Reached only when every entry was accepted, so values_ is either complete or still empty.
    values_ = std::move(values);
}

void ApplicationDataContainer::moveAside(const std::string& reason) {
    const std::string stem = file_.string() + ".corrupt-" + localTimeStamp();
    std::filesystem::path aside = stem;
    std::error_code error;
    // The time stamp counts whole seconds, so a second file set aside within the same second gets
    // "-2", the next "-3". An error from exists also ends the loop.
    for (int n = 2; std::filesystem::exists(aside, error); ++n) aside = stem + "-" + std::to_string(n);
    std::filesystem::rename(file_, aside, error);
    if (error) {
        Log::Warning("The local settings file {0} cannot be used ({1}) nor moved aside ({2}); the defaults apply",
                     file_, reason, error.message());
        return;
    }
    Log::Warning("The local settings file {0} cannot be used ({1}); it was moved to {2} and the defaults apply", file_,
                 reason, aside);
}

void ApplicationDataContainer::persist(const Values& values) const {
    // The keys come sorted, as the object keeps them: each goes in at its end, so a store
    // costs the same for every key however many there are.
    auto json = nlohmann::json::object();
    auto& object = json.get_ref<nlohmann::json::object_t&>();
    for (const auto& [key, value] : values) object.emplace_hint(object.end(), key, toJson(value));
    // Text that is not valid UTF-8 is written with replacement characters; the library's strict
    // setting would throw here.
    const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    const auto folder = file_.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw fileError(error.value(), "Cannot create the folder of the local settings file", folder);

    // It sits in the same folder as the settings file because rename can replace a file atomically
    // only within one file system.
    const std::filesystem::path temporary = file_.string() + ".tmp";
    // A leftover from an interrupted write is emptied first; a newly made file is open to its
    // owner alone.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw fileError(errno, "Cannot create the temporary settings file", temporary);
    bool open = true;
    try {
        writeAll(fd, text, temporary);
        // Must come before the rename, or a power loss could leave the new name on a file whose
        // contents never reached the disk.
        if (::fsync(fd) != 0) throw fileError(errno, "Cannot flush the temporary settings file", temporary);
        // Cleared before the call: after a failed close the descriptor must not be closed again,
        // as its number may already belong to another file.
        open = false;
        if (::close(fd) != 0) throw fileError(errno, "Cannot close the temporary settings file", temporary);
        if (::rename(temporary.c_str(), file_.c_str()) != 0) {
            throw fileError(errno, "Cannot replace the local settings file", file_);
        }
    } catch (...) {
        // A half-written copy is of no use to anyone; the settings file stays as it was.
        if (open) ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename itself must reach the disk too.
    if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace Dravin::Platform::Storage
