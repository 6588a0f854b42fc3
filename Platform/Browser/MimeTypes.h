#pragma once

#include <filesystem>
#include <string>

namespace Dravin::Platform::Browser {

// The Content-Type served for a file of the virtual host, by its extension (letter case
// ignored); text types say UTF-8.
class MimeTypes {
public:
    static std::string ForFile(const std::filesystem::path& file);
};

}  // namespace Dravin::Platform::Browser
