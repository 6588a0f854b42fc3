#pragma once

#include <filesystem>

namespace Dravin {

// Unpacks a ZIP archive into a folder, keeping executable bits and replacing files
// already there. Stops at the first entry that ZipEntryPlan refuses, and never unpacks
// through a link.
class ZipExtractor {
public:
    static void Extract(const std::filesystem::path& archive, const std::filesystem::path& destination,
                        bool dropTopFolder);
};

}  // namespace Dravin
