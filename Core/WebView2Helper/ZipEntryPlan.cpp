/*
 * Turns an entry's name and stored attributes into a list of path pieces, a kind and an executable
 * flag, without touching the disk. The name is checked and split first; the attributes may then
 * correct the kind, and the top folder is dropped last. A refusal is an exception that names the
 * entry.
 */
#include "Core/WebView2Helper/ZipEntryPlan.h"

#include <sys/stat.h>

#include <cctype>
#include <stdexcept>
#include <string_view>

namespace Dravin {

namespace {

bool isDriveLetter(std::string_view piece) {
    return piece.size() >= 2 && piece[1] == ':' && std::isalpha(static_cast<unsigned char>(piece[0]));
}

}  // namespace

ZipEntryPlan ZipEntryPlan::Of(zip_t* archive, zip_uint64_t index, const std::string& name, bool dropTopFolder) {
    const auto refuse = [&name](const std::string& why) {
        return std::runtime_error("the archive entry \"" + name + "\" " + why);
    };
    // front() needs a non-empty name, which the caller ensures. Backslashes count as separators
    // too, so "C:\x" and "\x" are refused on every platform.
    if (name.front() == '/' || name.front() == '\\' || isDriveLetter(name)) throw refuse("has an absolute path");
    ZipEntryPlan plan;
    std::string piece;
    // Runs one step past the end so that the last piece is closed as well. "top//bin/a" gives top,
    // bin, a, as empty pieces are skipped.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            piece += name[i];
            continue;
        }
        if (piece == "." || piece == "..") throw refuse("leaves the folder it is unpacked into");
        if (!piece.empty()) plan.Pieces.push_back(std::move(piece));
        piece.clear();
    }
    if (name.back() == '/' || name.back() == '\\') plan.Kind = EntryKind::Folder;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        if (system == ZIP_OPSYS_UNIX) {
            // The upper 16 bits hold the Unix mode: 0x81ED0000 gives octal 100755, a regular file
            // with executable bits. A type of 0 means none was recorded, and the kind taken from
            // the name stands.
            const auto mode = static_cast<mode_t>(attributes >> 16);
            const auto type = mode & S_IFMT;
            if (type == S_IFDIR) {
                plan.Kind = EntryKind::Folder;
            } else if (type != 0 && type != S_IFREG) {
                throw refuse(type == S_IFLNK ? "is a link" : "is not a file");
            }
            plan.Executable = (mode & 0111) != 0;
        } else if (system == ZIP_OPSYS_DOS && (attributes & 0x10) != 0) {
            plan.Kind = EntryKind::Folder;
        }
    }
    if (dropTopFolder && !plan.Pieces.empty()) plan.Pieces.erase(plan.Pieces.begin());
    // Tested after the kind is final, because a folder entry such as "top/" may end with no pieces
    // while a file "a" has nowhere to go.
    if (plan.Kind == EntryKind::File && plan.Pieces.empty()) throw refuse("lies outside the archive's top folder");
    return plan;
}

}  // namespace Dravin
