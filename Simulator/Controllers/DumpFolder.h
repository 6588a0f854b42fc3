#pragma once

#include <filesystem>
#include <stdexcept>

namespace Dravin::Simulator::Controllers {

// A folder that cannot take the controllers' dumps; the text names it and says why.
class DumpFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder the program keeps its controllers' dumps in, made sure of before the program
// writes anything, so a folder that cannot take them refuses the start instead of failing
// on every change.
class DumpFolder {
public:
    // Creates `folder` when it is missing and checks that files can be made in it. Throws a
    // DumpFolderError when it cannot be created (a file has its name, say) or written.
    static void Prepare(const std::filesystem::path& folder);
};

}  // namespace Dravin::Simulator::Controllers
