/*
 * Hands out the path of one file-local LocalDataFolder that lives as long as the program.
 */
#include "TestLocalFolder.h"

#include "fixtures/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace Dravin::Testing {

namespace {

const LocalDataFolder installed;

}  // namespace

const std::filesystem::path& TestLocalFolder::Path() { return installed.Path(); }

}  // namespace Dravin::Testing
