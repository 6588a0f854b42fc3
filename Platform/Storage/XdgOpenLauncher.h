#pragma once

#include "Platform/Storage/ILauncher.h"

#include <string>
#include <vector>

namespace Dravin::Platform::Storage {

// Launches through "xdg-open" (found on PATH), with the link or folder as its one
// argument: no shell ever sees the text. The result is true when xdg-open exits with
// status 0; a program that cannot be started gives false and a log line.
class XdgOpenLauncher final : public ILauncher {
public:
    explicit XdgOpenLauncher(std::string program = "xdg-open") : program_(std::move(program)) {}

    Architecture::Async::Task<bool> LaunchUriAsync(const Uri& uri) override;
    Architecture::Async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder) override;

private:
    Architecture::Async::Task<bool> run(const std::string& argument) const;

    std::string program_;
};

}  // namespace Dravin::Platform::Storage
