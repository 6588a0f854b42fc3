#include "TestLocalFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Dravin::Testing {

namespace {

std::filesystem::path makeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dravin-bridge-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    setenv("DRAVIN_LOCAL_DIR", pattern.c_str(), 1);
    return pattern;
}

const std::filesystem::path installed = makeFolder();

}  // namespace

const std::filesystem::path& TestLocalFolder::Path() { return installed; }

}  // namespace Dravin::Testing
