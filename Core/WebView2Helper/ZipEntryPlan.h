#pragma once

#include <zip.h>

#include <string>
#include <vector>

namespace Dravin {

// Where one archive entry goes below the folder it is unpacked into.
struct ZipEntryPlan {
    enum class EntryKind { File, Folder };

    EntryKind Kind = EntryKind::File;
    std::vector<std::string> Pieces;  // below the destination
    bool Executable = false;

    // The plan of entry `index` named `name` (not empty), without its top-level folder
    // when `dropTopFolder`. Refuses an absolute name, a "." or ".." piece, a link or any
    // other entry that is not a file or a folder, and a file at the dropped top level.
    static ZipEntryPlan Of(zip_t* archive, zip_uint64_t index, const std::string& name, bool dropTopFolder);
};

}  // namespace Dravin
