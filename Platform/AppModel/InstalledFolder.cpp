#include "Platform/AppModel/InstalledFolder.h"

namespace Dravin::Platform::AppModel {

std::filesystem::path InstalledFolder::Path() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return executable.parent_path();
    const auto current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
}

}  // namespace Dravin::Platform::AppModel
