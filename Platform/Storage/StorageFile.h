#pragma once

#include <filesystem>
#include <string>

namespace Dravin::Platform::Storage {

// A file the user chose: where it is, for reading it later.
class StorageFile {
public:
    explicit StorageFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }
    // The file's name with its extension, without the folder.
    std::string Name() const;
    // The extension with its dot (".ufw"), as the file's name spells it; empty when none.
    std::string FileType() const;

private:
    std::filesystem::path path_;
};

}  // namespace Dravin::Platform::Storage
