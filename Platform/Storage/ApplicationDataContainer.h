#pragma once

#include "Platform/Storage/PropertyValue.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Dravin::Platform::Storage {

// A settings container kept in one JSON file. The file is read when the container is
// made; every change is written at once and atomically (temporary file, fsync, rename),
// so a process that ends in the middle of a write leaves the previous file whole. A file
// that cannot be read or parsed is moved aside with a log line and the container starts
// empty. Safe to use from any thread.
class ApplicationDataContainer {
public:
    static constexpr std::size_t MaxKeyLength = 255;         // bytes
    static constexpr std::size_t MaxValueBytes = 64 * 1024;  // bytes of text

    explicit ApplicationDataContainer(std::filesystem::path file);
    ApplicationDataContainer(const ApplicationDataContainer&) = delete;
    ApplicationDataContainer& operator=(const ApplicationDataContainer&) = delete;

    const std::filesystem::path& File() const { return file_; }

    std::optional<PropertyValue> Lookup(const std::string& key) const;
    bool HasKey(const std::string& key) const;
    std::size_t Size() const;

    // Stores `value` under `key`, replacing an earlier value. Refuses (ArgumentException)
    // an empty key, a key longer than MaxKeyLength, text longer than MaxValueBytes and a
    // floating value that is not finite; fails (std::system_error) when the file cannot be
    // written. On any failure the container keeps what it held.
    void Insert(const std::string& key, PropertyValue value);

    // True when the key was there. Written at once, as Insert.
    bool Remove(const std::string& key);
    void Clear();

private:
    using Values = std::map<std::string, PropertyValue>;

    void load();
    void moveAside(const std::string& reason);
    void persist(const Values& values) const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    Values values_;
};

}  // namespace Dravin::Platform::Storage
