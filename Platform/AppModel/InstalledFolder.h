#pragma once

#include <filesystem>

namespace Dravin::Platform::AppModel {

// The folder the running program was installed in: the folder of its executable, or the
// absolute folder that DRAVIN_INSTALL_DIR names (tests run the built program against
// pages and files of their own). Read once.
class InstalledFolder {
public:
    // Falls back to the current folder when the executable's path cannot be read.
    static std::filesystem::path Path();
};

}  // namespace Dravin::Platform::AppModel
