/*
 * Walks the archive in entry order, asks ZipEntryPlan where each entry goes, and writes the files
 * through OutputFile. For each file the folders above it are opened or created first, then the
 * contents are copied in blocks. Any failure throws and ends the walk, and files already written
 * stay in place, so a caller that needs all or nothing must unpack into a temporary folder.
 */
#include "Core/WebView2Helper/ZipExtractor.h"

#include "Core/WebView2Helper/OutputFile.h"
#include "Core/WebView2Helper/ZipEntryPlan.h"
#include "Core/WebView2Helper/ZipReader.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace Dravin {

namespace {

// Opens or creates each folder of `pieces` below `root`, never through a link.
std::filesystem::path openFolders(const std::filesystem::path& root, const std::vector<std::string>& pieces,
                                  std::size_t count) {
    // The root is taken as it is: it must exist, and the link check covers only the folders below
    // it.
    std::filesystem::path folder = root;
    for (std::size_t i = 0; i < count; ++i) {
        folder /= pieces[i];
        std::error_code error;
        // Tested before creating, because create_directory accepts an existing link to a folder. A
        // missing path is simply not a link.
        if (std::filesystem::is_symlink(folder, error)) {
            throw std::runtime_error(folder.string() + " is a link; nothing is unpacked through it");
        }
        std::filesystem::create_directory(folder, error);
        std::error_code typeError;
        // create_directory reports no error for a folder that already exists. The type check uses
        // its own error code so that the creation error survives for the message.
        if (error || !std::filesystem::is_directory(folder, typeError)) {
            throw std::runtime_error("cannot create the folder " + folder.string() +
                                     (error ? ": " + error.message() : std::string()));
        }
    }
    return folder;
}

// The target's folder must exist by now. An existing target is emptied before the first block, so
// a failed copy leaves it incomplete.
void copyEntry(zip_t* archive, zip_uint64_t index, const std::string& name, const std::filesystem::path& target,
               bool executable) {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!entry) {
        throw std::runtime_error("cannot read the archive entry \"" + name + "\": " + zip_strerror(archive));
    }
    OutputFile file(target, executable ? 0755 : 0644);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0) {
            throw std::runtime_error("cannot read the archive entry \"" + name +
                                     "\": " + zip_file_strerror(entry.get()));
        }
        if (read == 0) break;
        file.Write(buffer.data(), static_cast<std::size_t>(read));
    }
    // Closed explicitly, since the destructor would ignore a failed close and the file would pass
    // as complete.
    file.Close();
}

}  // namespace

void ZipExtractor::Extract(const std::filesystem::path& archive, const std::filesystem::path& destination,
                           bool dropTopFolder) {
    ZipReader reader(archive);
    const zip_int64_t count = zip_get_num_entries(reader.Get(), 0);
    // If two entries lead to the same path, the later one replaces the earlier.
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(reader.Get(), index, 0);
        if (rawName == nullptr) throw std::runtime_error("cannot read the archive: " + reader.Error());
        const std::string name = rawName;
        if (name.empty()) continue;
        const ZipEntryPlan plan = ZipEntryPlan::Of(reader.Get(), index, name, dropTopFolder);
        // Folder entries create nothing; folders appear when a file needs them, so an empty folder
        // in the archive is not reproduced.
        if (plan.Kind == ZipEntryPlan::EntryKind::Folder) continue;
        // A file's plan has at least one piece, so the subtraction cannot wrap. For bin, lib, a
        // the count is 2: bin and lib are opened, and a is the file name.
        const auto folder = openFolders(destination, plan.Pieces, plan.Pieces.size() - 1);
        copyEntry(reader.Get(), index, name, folder / plan.Pieces.back(), plan.Executable);
    }
}

}  // namespace Dravin
