#pragma once

#include <filesystem>

namespace Dravin::Testing {

// The test program's local data folder: a fresh temporary folder, set as DRAVIN_LOCAL_DIR
// before main runs (while no other thread reads the environment), so the application's
// local settings and log folder never touch the user's own.
class TestLocalFolder {
public:
    static const std::filesystem::path& Path();
};

}  // namespace Dravin::Testing
