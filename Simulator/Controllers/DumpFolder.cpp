/*
 * Creates the folder with its missing parents, then asks the system whether this process may add
 * files there; either failure throws with the system's reason.
 */
#include "Simulator/Controllers/DumpFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace Dravin::Simulator::Controllers {

void DumpFolder::Prepare(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw DumpFolderError(folder.string() + ": cannot be created: " + error.message());
    // Making a file in a folder takes both.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        // Kept before the message is built, since building it may change errno.
        const int why = errno;
        throw DumpFolderError(folder.string() + ": cannot be written: " + std::strerror(why));
    }
}

}  // namespace Dravin::Simulator::Controllers
