#include "App/Program.h"

#include "App/App.h"
#include "Platform/AppModel/AppInstance.h"
#include "Platform/Storage/ApplicationData.h"

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace Dravin::App {

namespace {

// This start found the application running for its local data folder: it tells that one
// and leaves, touching none of the folder's files.
int handOver(Platform::AppModel::AppInstance& running, const std::filesystem::path& folder,
             const ProgramOptions& options) {
    std::optional<std::string> address;
    if (options.ProtocolUri) address = options.ProtocolUri->ToString();
    const std::string failure = running.RedirectActivationTo(address);
    std::cerr << "dravin: the application is already running for " << folder.string();
    if (const auto pid = running.HolderProcessId()) std::cerr << " (process " << *pid << ")";
    if (!failure.empty()) {
        std::cerr << ", but it could not be told of this start: " << failure << std::endl;
        return 1;
    }
    std::cerr << (address ? "; the address was handed to it" : "; it was asked to show its window") << std::endl;
    return 0;
}

}  // namespace

int Program::Main(const ProgramOptions& options) {
    // Before any thread exists: nothing else may read the environment while it changes.
    // Without a display the browser starts headless.
    if (options.Headless) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
    const auto folder = Platform::Storage::ApplicationData::Current().LocalFolder();
    std::shared_ptr<Platform::AppModel::AppInstance> instance;
    try {
        instance = Platform::AppModel::AppInstance::FindOrRegisterForFolder(folder);
    } catch (const std::exception& failure) {
        std::cerr << "dravin: a second start with the same local data folder cannot be kept out: " << failure.what()
                  << std::endl;
    }
    if (instance && !instance->IsCurrentInstance()) return handOver(*instance, folder, options);

    // Blocks of a megabyte and more (a log upload's text, a firmware image) come from the
    // system and go back to it when freed. Left alone, the allocator raises that bound to
    // the largest block freed so far and keeps later ones in the heap of the thread that
    // made them, where they stay: a few uploads read on different threads held tens of
    // megabytes for good.
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    std::shared_ptr<void> accessory;
    return Application::Start(
        [&](std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher) {
            auto app = App::Create(std::move(dispatcher));
            if (options.StartAccessory) accessory = options.StartAccessory();
            return app;
        },
        options.ProtocolUri, std::move(instance));
}

}  // namespace Dravin::App
