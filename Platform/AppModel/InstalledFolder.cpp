/*
 * Finds the program's folder once per process and answers later calls from that result.
 */
#include "Platform/AppModel/InstalledFolder.h"

#include <cstdlib>

namespace Dravin::Platform::AppModel {

namespace {

std::filesystem::path find() {
    // An empty or relative value is ignored: "/opt/app" is taken, "build" is not.
    if (const char* overridden = std::getenv("DRAVIN_INSTALL_DIR"); overridden != nullptr && *overridden == '/') {
        return overridden;
    }
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // On Linux the link holds the executable's absolute path.
    if (!error) return executable.parent_path();
    const auto current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
}

}  // namespace

std::filesystem::path InstalledFolder::Path() {
    static const std::filesystem::path path = find();
    return path;
}

}  // namespace Dravin::Platform::AppModel
